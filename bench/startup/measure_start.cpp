// Starts one program, times start to its page fully drawn and measures the memory of its whole process
// tree (the program and the WebKit processes it spawns) at a fixed time after start, then closes its
// window like a user.
//
// Usage: measure_start <memory at ms> <program> [arguments...]
// Prints one JSON line: {"drawn_ms", "changes_ms" (when the window's picture changed), "tree_pss_kib",
// "tree_rss_kib" (sums over the tree at the memory time), "processes"}.
//
// Drawn: the window's content is captured every few milliseconds until the memory time; the page counts
// as drawn at the first capture of the picture it then keeps to the end (the first of the frames that
// stay the same). The pointer is moved off the window first, so no hover effect changes the picture late.
#include <X11/Xlib.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/window_capture.hpp"
#include "tests/window/x11_windows.hpp"

namespace {

using Clock = std::chrono::steady_clock;

// The whole of a /proc file; empty when the process has gone (reading a vanished process's file fails
// with ESRCH, which the stream library reports by throwing).
std::string proc_file(const std::string& path) {
    try {
        std::ifstream file(path);
        return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    } catch (const std::exception&) {
        return {};
    }
}

std::map<pid_t, pid_t> parent_table() {
    std::map<pid_t, pid_t> parents;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return parents;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        const std::string text = proc_file("/proc/" + std::string(entry->d_name) + "/stat");
        const auto close = text.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(text.substr(close + 2));
        char state = 0;
        pid_t parent = 0;
        fields >> state >> parent;
        parents[static_cast<pid_t>(pid)] = parent;
    }
    closedir(proc);
    return parents;
}

std::set<pid_t> tree_of(pid_t root) {
    const auto parents = parent_table();
    std::set<pid_t> tree{root};
    bool grew = true;
    while (grew) {
        grew = false;
        for (const auto& [pid, parent] : parents) {
            if (tree.contains(parent) && tree.insert(pid).second)
                grew = true;
        }
    }
    return tree;
}

// The value in KiB of the line starting with `key` in a /proc file of `pid`; none once it has gone.
std::optional<long> proc_field(pid_t pid, const char* file, const std::string& key) {
    std::istringstream text(proc_file("/proc/" + std::to_string(pid) + "/" + file));
    std::string line;
    while (std::getline(text, line)) {
        if (line.starts_with(key))
            return std::atol(line.c_str() + key.size());
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure_start <memory at ms> <program> [arguments...]\n");
        return 2;
    }
    const auto memory_at = std::chrono::milliseconds(std::atol(argv[1]));
    // The tests' X11 session: it ignores errors about windows that go while they are looked at.
    tollen::test::X11Session x11;
    Display* display = x11.display();
    if (display == nullptr || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "no X display with shared-memory images\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes screen{};
    XGetWindowAttributes(display, root, &screen);
    XWarpPointer(display, None, root, 0, 0, 0, 0, screen.width - 1, screen.height - 1);
    XSync(display, False);

    const auto started = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }
    const auto since_start = [&] {
        return std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    };

    std::optional<Window> window;
    std::optional<tollen::bench::WindowCapture> capture;
    std::optional<std::uint64_t> last_picture;
    std::vector<double> changes_ms;
    const auto deadline = started + memory_at;
    while (Clock::now() < deadline) {
        if (!window) {
            if (const auto windows = x11.windows_of(child); !windows.empty())
                window = windows.front();
            if (window)
                capture.emplace(display, *window);
        }
        if (capture) {
            const auto picture = capture->fingerprint();
            if (picture && picture != last_picture) {
                last_picture = picture;
                changes_ms.push_back(since_start());
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }

    long pss = 0;
    long rss = 0;
    std::size_t processes = 0;
    for (const pid_t pid : tree_of(child)) {
        const auto process_pss = proc_field(pid, "smaps_rollup", "Pss:");
        const auto process_rss = proc_field(pid, "status", "VmRSS:");
        if (process_pss && process_rss) {
            pss += *process_pss;
            rss += *process_rss;
            ++processes;
        }
    }

    if (window)
        x11.request_close(*window);
    int status = 0;
    const auto close_deadline = Clock::now() + std::chrono::seconds(10);
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (Clock::now() > close_deadline) {
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    capture.reset();
    if (!last_picture) {
        std::fprintf(stderr, "no window picture within %ld ms\n", static_cast<long>(memory_at.count()));
        return 1;
    }
    std::string changes;
    for (const double at : changes_ms)
        changes += (changes.empty() ? "" : ", ") + std::to_string(static_cast<long>(at));
    std::printf(
        "{\"drawn_ms\": %.1f, \"changes_ms\": [%s], \"tree_pss_kib\": %ld, \"tree_rss_kib\": %ld, "
        "\"processes\": %zu}\n",
        changes_ms.back(), changes.c_str(), pss, rss, processes);
    return 0;
}
