#!/usr/bin/env python3
"""Start-up benchmark: Tollen beside a bare WebKitGTK program that shows the same built page from disk.

Each round starts both programs, one after the other, each with a fresh home of its own; which one
starts first alternates from round to round. measure_start times start to the page fully drawn (the
first capture of the picture the window then keeps) and sums the memory of the whole process tree (the
program and the WebKit processes it spawns) 8 s after start: PSS, which shares the pages the processes
have in common fairly between them, and RSS. Prints each round, then min / median / max over the rounds
of each figure and of the ratio Tollen / bare taken round by round.

    bench/startup/run.py [--ours "build/tollen"] [--page build/web-dist] [--rounds 9] [--memory-at-ms 8000]

--ours takes a command line, so that the bare program with one engine setting changed can be weighed
against its defaults the same way, e.g. --ours "build/bench/startup/bare_webview --acceleration=never
build/web-dist". Both helper programs are built with the project (cmake --build build) into
build/bench/startup/. Runs itself under xvfb-run when there is no display.
"""
import argparse
import json
import os
import shlex
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
TOOLS = os.path.join(ROOT, "build", "bench", "startup")


def fresh_environment(base):
    home = tempfile.mkdtemp(prefix="tollen-bench-", dir=base)
    env = dict(os.environ)
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_CONFIG_HOME=os.path.join(home, ".config"),
               XDG_STATE_HOME=os.path.join(home, ".local/state"))
    for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"):
        os.makedirs(env[key], exist_ok=True)
    env.pop("WEBKIT_INSPECTOR_SERVER", None)
    return env


def measure(measure_tool, command, memory_at_ms, base):
    env = fresh_environment(base)
    # Files, not pipes: a WebKit process that outlives its program must not hold the measurement up.
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        code = subprocess.call([measure_tool, str(memory_at_ms), *command], env=env, cwd=env["HOME"],
                               stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=120)
        out.seek(0)
        err.seek(0)
        if code != 0:
            raise RuntimeError(f"{command[0]}: {err.read().strip()}")
        return json.loads(out.read().strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--ours", default=os.environ.get("TOLLEN_BINARY", os.path.join(ROOT, "build", "tollen")))
    parser.add_argument("--page", default=os.environ.get("TOLLEN_WEB_DIST", os.path.join(ROOT, "build", "web-dist")))
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--memory-at-ms", type=int, default=8000)
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable, *sys.argv])

    bare = os.path.join(TOOLS, "bare_webview")
    measure_tool = os.path.join(TOOLS, "measure_start")
    ours = [os.path.abspath(part) if os.path.exists(part) else part for part in shlex.split(args.ours)]
    for path in (ours[0], bare, measure_tool, os.path.join(args.page, "index.html")):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build first (scripts/build.sh)")

    work = tempfile.mkdtemp(prefix="tollen-bench-")
    programs = {"tollen": ours, "bare": [bare, os.path.abspath(args.page)]}
    results = {name: [] for name in programs}
    try:
        for round_index in range(args.rounds):
            order = list(programs) if round_index % 2 == 0 else list(reversed(programs))
            for name in order:
                results[name].append(measure(measure_tool, programs[name], args.memory_at_ms, work))
            print(f"round {round_index + 1} ({order[0]} first): " + ", ".join(
                f"{name} drawn {results[name][-1]['drawn_ms']:.0f} ms, "
                f"PSS {results[name][-1]['tree_pss_kib'] / 1024:.0f} MiB, "
                f"RSS {results[name][-1]['tree_rss_kib'] / 1024:.0f} MiB"
                for name in programs), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def spread(values):
        return f"{min(values):8.3f} {statistics.median(values):8.3f} {max(values):8.3f}"

    print()
    print(f"{args.rounds} rounds, min / median / max")
    print(f"{'':30} {'tollen':>26} {'bare':>26} {'tollen / bare':>26}")
    rows = [("start to drawn (ms)", "drawn_ms", 1),
            (f"tree PSS at {args.memory_at_ms} ms (MiB)", "tree_pss_kib", 1024),
            (f"tree RSS at {args.memory_at_ms} ms (MiB)", "tree_rss_kib", 1024)]
    for label, key, scale in rows:
        ours_values = [result[key] / scale for result in results["tollen"]]
        bare_values = [result[key] / scale for result in results["bare"]]
        ratios = [a / b for a, b in zip(ours_values, bare_values)]
        print(f"{label:30} {spread(ours_values)} {spread(bare_values)} {spread(ratios)}")


if __name__ == "__main__":
    main()
