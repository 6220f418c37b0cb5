// Starts one program, times start to first paint of the page and watches the memory of its whole process
// tree (the program and the WebKit processes it spawns), then closes its window like a user.
//
// Usage: measure_start <settle ms> <program> [arguments...]
// Prints one JSON line: {"first_paint_ms", "tree_peak_rss_kib" (highest sum of the tree's resident sizes
// seen while polling), "tree_hwm_sum_kib" (sum over every process ever seen of its own peak), "processes"}.
//
// First paint: the first moment the program's window shows the page's body colour (Tailwind gray-50,
// rgb(249, 250, 251)) on one of four sampled rows; both programs of the benchmark show the same page, so
// the signal is the same for both.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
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

// VmRSS and VmHWM of one process in KiB; none once it has gone.
std::optional<std::pair<long, long>> memory_of(pid_t pid) {
    std::istringstream status(proc_file("/proc/" + std::to_string(pid) + "/status"));
    long rss = -1;
    long hwm = -1;
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            rss = std::atol(line.c_str() + 6);
        if (line.starts_with("VmHWM:"))
            hwm = std::atol(line.c_str() + 6);
    }
    if (rss < 0 || hwm < 0)
        return std::nullopt;
    return std::make_pair(rss, hwm);
}

bool shows_page_background(Display* display, Window window) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0)
        return false;
    for (const double fraction : {0.2, 0.4, 0.6, 0.8}) {
        const int y = static_cast<int>(attributes.height * fraction);
        XImage* image =
            XGetImage(display, window, 0, y, static_cast<unsigned>(attributes.width), 1, AllPlanes, ZPixmap);
        if (image == nullptr)
            continue;
        bool seen = false;
        for (int x = 0; x < attributes.width && !seen; ++x) {
            const unsigned long pixel = XGetPixel(image, x, 0);
            seen = ((pixel >> 16) & 0xff) == 249 && ((pixel >> 8) & 0xff) == 250 && (pixel & 0xff) == 251;
        }
        XDestroyImage(image);
        if (seen)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: measure_start <settle ms> <program> [arguments...]\n");
        return 2;
    }
    const auto settle = std::chrono::milliseconds(std::atol(argv[1]));
    tollen::test::X11Session x11;
    if (!x11.connected()) {
        std::fprintf(stderr, "no X display\n");
        return 2;
    }
    const auto started = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[2], argv + 2);
        _exit(127);
    }

    std::map<pid_t, long> peaks;  // VmHWM per process ever seen
    long tree_peak = 0;
    const auto sample_memory = [&] {
        long sum = 0;
        for (const pid_t pid : tree_of(child)) {
            if (const auto memory = memory_of(pid)) {
                sum += memory->first;
                peaks[pid] = std::max(peaks[pid], memory->second);
            }
        }
        tree_peak = std::max(tree_peak, sum);
    };

    std::optional<double> first_paint_ms;
    std::optional<Window> window;
    const auto deadline = started + std::chrono::seconds(60);
    auto last_memory_sample = Clock::now() - std::chrono::seconds(1);
    while (!first_paint_ms && Clock::now() < deadline) {
        if (!window) {
            if (const auto windows = x11.windows_of(child); !windows.empty())
                window = windows.front();
        }
        if (window && shows_page_background(x11.display(), *window)) {
            first_paint_ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        }
        if (Clock::now() - last_memory_sample >= std::chrono::milliseconds(10)) {
            sample_memory();
            last_memory_sample = Clock::now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto settled = Clock::now() + settle;
    while (Clock::now() < settled) {
        sample_memory();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sample_memory();
    long hwm_sum = 0;
    for (const auto& [pid, peak] : peaks)
        hwm_sum += peak;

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
    if (!first_paint_ms) {
        std::fprintf(stderr, "no first paint within 60 s\n");
        return 1;
    }
    std::printf(
        "{\"first_paint_ms\": %.1f, \"tree_peak_rss_kib\": %ld, \"tree_hwm_sum_kib\": %ld, \"processes\": "
        "%zu}\n",
        *first_paint_ms, tree_peak, hwm_sum, peaks.size());
    return 0;
}
