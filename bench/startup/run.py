#!/usr/bin/env python3
"""Start-up benchmark: Tollen beside a bare WebKitGTK program that shows the same built page from disk.

For each round both programs start (in alternating order) with a fresh home of their own; measure_start
times start to first paint of the page and watches the whole process tree's memory (the program plus the
WebKit processes it spawns). Prints the medians and the ratios Tollen / bare.

    bench/startup/run.py [--tollen build/tollen] [--page build/web-dist] [--rounds 7] [--settle-ms 3000]

Runs itself under xvfb-run when there is no display.
"""
import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def build_tools(folder):
    def pkg(*names):
        return subprocess.check_output(["pkg-config", "--cflags", "--libs", *names], text=True).split()

    bare = os.path.join(folder, "bare_webview")
    measure = os.path.join(folder, "measure_start")
    subprocess.check_call(["g++", "-std=c++23", "-O2", "-o", bare, os.path.join(HERE, "bare_webview.cpp"),
                           *pkg("gtk+-3.0", "webkit2gtk-4.1")])
    subprocess.check_call(["g++", "-std=c++23", "-O2", "-I", ROOT, "-o", measure,
                           os.path.join(HERE, "measure_start.cpp"), *pkg("x11")])
    return bare, measure


def fresh_environment(base):
    home = tempfile.mkdtemp(prefix="tollen-bench-", dir=base)
    env = dict(os.environ)
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, ".local/share"),
               XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_CONFIG_HOME=os.path.join(home, ".config"))
    for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        os.makedirs(env[key], exist_ok=True)
    env.pop("WEBKIT_INSPECTOR_SERVER", None)
    return env


def measure(measure_tool, command, settle_ms, base):
    env = fresh_environment(base)
    # Files, not pipes: a WebKit process that outlives its program must not hold the measurement up.
    with tempfile.TemporaryFile("w+") as out, tempfile.TemporaryFile("w+") as err:
        code = subprocess.call([measure_tool, str(settle_ms), *command], env=env, cwd=env["HOME"],
                               stdin=subprocess.DEVNULL, stdout=out, stderr=err, timeout=120)
        out.seek(0)
        err.seek(0)
        if code != 0:
            raise RuntimeError(f"{command[0]}: {err.read().strip()}")
        return json.loads(out.read().strip().splitlines()[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--tollen", default=os.environ.get("TOLLEN_BINARY", os.path.join(ROOT, "build", "tollen")))
    parser.add_argument("--page", default=os.environ.get("TOLLEN_WEB_DIST", os.path.join(ROOT, "build", "web-dist")))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--settle-ms", type=int, default=3000)
    args = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        os.execvp("xvfb-run", ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", sys.executable, *sys.argv])

    for path in (args.tollen, os.path.join(args.page, "index.html")):
        if not os.path.exists(path):
            sys.exit(f"missing {path}: build first (scripts/build.sh)")

    work = tempfile.mkdtemp(prefix="tollen-bench-")
    try:
        bare, measure_tool = build_tools(work)
        programs = {"tollen": [os.path.abspath(args.tollen)], "bare": [bare, os.path.abspath(args.page)]}
        results = {name: [] for name in programs}
        for round_index in range(args.rounds):
            order = list(programs) if round_index % 2 == 0 else list(reversed(programs))
            for name in order:
                results[name].append(measure(measure_tool, programs[name], args.settle_ms, work))
            print(f"round {round_index + 1}: " + ", ".join(
                f"{name} {results[name][-1]['first_paint_ms']:.0f} ms, {results[name][-1]['tree_hwm_sum_kib'] / 1024:.0f} MiB"
                for name in programs), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    def median(name, key):
        return statistics.median(result[key] for result in results[name])

    print()
    print(f"{'median over ' + str(args.rounds) + ' rounds':32} {'tollen':>10} {'bare':>10} {'ratio':>7}")
    rows = [("start to first paint (ms)", "first_paint_ms", 1),
            ("tree peak RSS, polled (MiB)", "tree_peak_rss_kib", 1024),
            ("tree sum of process peaks (MiB)", "tree_hwm_sum_kib", 1024)]
    for label, key, scale in rows:
        ours, bare_value = median("tollen", key), median("bare", key)
        print(f"{label:32} {ours / scale:10.1f} {bare_value / scale:10.1f} {ours / bare_value:7.3f}")


if __name__ == "__main__":
    main()
