// Types letters into a program's window as real key presses (through the X server's test extension, as
// a keyboard does) and watches the window's picture, so that a letter is timed to the moment the user
// sees it drawn.
//
// Usage: type_keys <pid> <count> <gap ms> <watch ms> [key]
// Gives the program's window the keyboard, waits for its picture to stay still, presses and releases the
// key (an X key name, "a" unless given, such as "v" or "ctrl+v" with the control key held) <count> times,
// one every <gap ms>, and captures the window's picture every few milliseconds until it has stayed still
// for 3 s after a change that followed the last press, or until <watch ms> after the last press. Prints
// one JSON line: {"presses": [...], "changes": [...]}, the wall-clock times in milliseconds since 1970 of
// each press and of each change of the window's picture from the first press on. The caret should not
// blink (GTK's gtk-cursor-blink off), or its blinking counts as changes.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/window_capture.hpp"
#include "tests/window/x11_windows.hpp"

namespace {

double wall_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string json_list(const std::vector<double>& values) {
    std::string text;
    for (const double value : values) {
        char number[32];
        std::snprintf(number, sizeof number, "%.1f", value);
        text += (text.empty() ? "" : ", ") + std::string(number);
    }
    return "[" + text + "]";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: type_keys <pid> <count> <gap ms> <watch ms> [key]\n");
        return 2;
    }
    const long pid = std::atol(argv[1]);
    const int count = std::atoi(argv[2]);
    const auto gap = std::chrono::milliseconds(std::atol(argv[3]));
    const auto watch = std::chrono::milliseconds(std::atol(argv[4]));

    tollen::test::X11Session x11;
    Display* display = x11.display();
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (display == nullptr || !XTestQueryExtension(display, &event_base, &error_base, &major, &minor)) {
        std::fprintf(stderr, "no X display with the test extension\n");
        return 2;
    }
    const auto windows = x11.windows_of(pid);
    if (windows.empty()) {
        std::fprintf(stderr, "the program %ld shows no window\n", pid);
        return 1;
    }
    const Window window = windows.front();
    tollen::bench::WindowCapture capture(display, window);
    if (!capture.fingerprint()) {
        std::fprintf(stderr, "the window's picture cannot be captured\n");
        return 1;
    }
    // The pointer off the window, so that no hover effect changes the picture.
    XWindowAttributes screen{};
    XGetWindowAttributes(display, DefaultRootWindow(display), &screen);
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, screen.width - 1, screen.height - 1);
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);
    std::string key_name = argc == 6 ? argv[5] : "a";
    const bool with_control = key_name.starts_with("ctrl+");
    if (with_control)
        key_name.erase(0, 5);
    const KeySym key_symbol = XStringToKeysym(key_name.c_str());
    if (key_symbol == NoSymbol) {
        std::fprintf(stderr, "no key named %s\n", key_name.c_str());
        return 2;
    }
    const KeyCode key = XKeysymToKeycode(display, key_symbol);
    const KeyCode control = XKeysymToKeycode(display, XK_Control_L);

    // The first key waits for a still picture (an overlay scroll bar fading out, for one, changes it for a
    // second after the text scrolled), up to 5 s.
    using Clock = std::chrono::steady_clock;
    std::optional<std::uint64_t> last_picture = capture.fingerprint();
    auto still_since = Clock::now();
    const auto still_deadline = still_since + std::chrono::seconds(5);
    while (Clock::now() - still_since < std::chrono::milliseconds(300) && Clock::now() < still_deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const auto picture = capture.fingerprint();
        if (picture != last_picture) {
            last_picture = picture;
            still_since = Clock::now();
        }
    }

    std::vector<double> presses;
    std::vector<double> changes;
    const auto start = Clock::now();
    const auto last_press = start + gap * (count - 1);
    const auto end = last_press + watch;
    std::optional<Clock::time_point> last_change;
    int pressed = 0;
    while (Clock::now() < end) {
        if (pressed < count && Clock::now() >= start + gap * pressed) {
            presses.push_back(wall_ms());
            if (with_control)
                XTestFakeKeyEvent(display, control, True, CurrentTime);
            XTestFakeKeyEvent(display, key, True, CurrentTime);
            XTestFakeKeyEvent(display, key, False, CurrentTime);
            if (with_control)
                XTestFakeKeyEvent(display, control, False, CurrentTime);
            XFlush(display);
            ++pressed;
        }
        const auto picture = capture.fingerprint();
        if (picture && picture != last_picture) {
            last_picture = picture;
            changes.push_back(wall_ms());
            last_change = Clock::now();
        }
        if (pressed == count && last_change && *last_change > last_press &&
            Clock::now() - *last_change > std::chrono::seconds(3))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::printf("{\"presses\": %s, \"changes\": %s}\n", json_list(presses).c_str(),
                json_list(changes).c_str());
    return 0;
}
