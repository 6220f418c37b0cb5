#pragma once

// Looking at a program's windows from a test or a measurement: find top-level windows by owning process
// (and title), read their size and pixels, and ask a window to close the way a window manager does.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tollen::test {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    auto operator<=>(const Rgb&) const = default;
};

class X11Session {
public:
    // Windows come and go while the test looks at them: a request about a window that has just gone
    // fails, and such failures are expected, so they are ignored instead of ending the test process.
    X11Session() : display_(XOpenDisplay(nullptr)) {
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;
    ~X11Session() {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    [[nodiscard]] bool connected() const { return display_ != nullptr; }

    [[nodiscard]] Display* display() const { return display_; }

    // Top-level windows (direct children of the root) that are mapped, owned by `pid` and, when a title is
    // given, titled `title`.
    [[nodiscard]] std::vector<Window> windows_of(long pid,
                                                 std::optional<std::string_view> title = std::nullopt) {
        std::vector<Window> found;
        for (const Window window : top_level_windows()) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
                attributes.map_state != IsViewable) {
                continue;
            }
            if (window_pid(window) == pid && (!title || window_title(window) == *title)) {
                found.push_back(window);
            }
        }
        return found;
    }

    // The window's place in the stacking order of the top-level windows, the lowest first; none when it
    // is not a top-level window.
    [[nodiscard]] std::optional<std::size_t> stacking_place(Window window) {
        const auto windows = top_level_windows();
        const auto found = std::find(windows.begin(), windows.end(), window);
        if (found == windows.end()) {
            return std::nullopt;
        }
        return static_cast<std::size_t>(found - windows.begin());
    }

    [[nodiscard]] std::pair<int, int> size_of(Window window) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display_, window, &attributes);
        return {attributes.width, attributes.height};
    }

    // The distinct colours of the window's pixels, sampled on a grid.
    [[nodiscard]] std::set<Rgb> colours_of(Window window) {
        std::set<Rgb> colours;
        const auto [width, height] = size_of(window);
        XImage* image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap);
        if (image == nullptr) {
            return colours;
        }
        const auto destroy = [](XImage* owned) { XDestroyImage(owned); };
        const std::unique_ptr<XImage, decltype(destroy)> guard(image, destroy);
        for (int y = 0; y < height; y += 4) {
            for (int x = 0; x < width; x += 4) {
                const unsigned long pixel = XGetPixel(image, x, y);
                colours.insert(Rgb{static_cast<int>((pixel & image->red_mask) >> 16),
                                   static_cast<int>((pixel & image->green_mask) >> 8),
                                   static_cast<int>(pixel & image->blue_mask)});
            }
        }
        return colours;
    }

    // A plain window of the test's own at the top-left corner, raised over every other; the caller
    // destroys it with XDestroyWindow.
    [[nodiscard]] Window raised_plain_window(unsigned int width, unsigned int height) {
        const Window window = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, width, height,
                                                  0, 0, WhitePixel(display_, DefaultScreen(display_)));
        XMapRaised(display_, window);
        XSync(display_, False);
        return window;
    }

    // What a window manager sends when the user presses the window's close button.
    void request_close(Window window) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display_, window, False, NoEventMask, &event);
        XFlush(display_);
    }

    // The window's class hint (WM_CLASS): instance name and class name.
    [[nodiscard]] std::pair<std::string, std::string> class_of(Window window) {
        XClassHint hint{};
        if (XGetClassHint(display_, window, &hint) == 0) {
            return {};
        }
        std::pair<std::string, std::string> names{hint.res_name ? hint.res_name : "",
                                                  hint.res_class ? hint.res_class : ""};
        XFree(hint.res_name);
        XFree(hint.res_class);
        return names;
    }

private:
    // The root's children, in stacking order from the lowest.
    std::vector<Window> top_level_windows() {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        XSync(display_, False);
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) == 0) {
            return {};
        }
        const std::unique_ptr<Window, int (*)(void*)> guard(children, &XFree);
        return {children, children + count};
    }

    struct Property {
        int format = 0;
        unsigned long items = 0;
        std::string bytes;
    };

    std::optional<Property> read_property(Window window, const char* name, Atom type, long max_length) {
        Atom actual_type = 0;
        Property property;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, window, XInternAtom(display_, name, False), 0, max_length, False,
                               type, &actual_type, &property.format, &property.items, &remaining,
                               &data) != Success ||
            data == nullptr) {
            return std::nullopt;
        }
        const std::unique_ptr<unsigned char, int (*)(void*)> guard(data, &XFree);
        // Xlib hands 32-bit items out as longs.
        const std::size_t item_size = property.format == 32 ? sizeof(long) : property.format / 8;
        property.bytes.assign(reinterpret_cast<const char*>(data), property.items * item_size);
        return property;
    }

    std::optional<long> window_pid(Window window) {
        const auto property = read_property(window, "_NET_WM_PID", XA_CARDINAL, 1);
        if (!property || property->items != 1 || property->format != 32) {
            return std::nullopt;
        }
        long pid = 0;
        std::memcpy(&pid, property->bytes.data(), sizeof pid);
        return pid;
    }

    std::string window_title(Window window) {
        const auto property =
            read_property(window, "_NET_WM_NAME", XInternAtom(display_, "UTF8_STRING", False), 1024);
        return property ? property->bytes : std::string();
    }

    Display* display_;
};

}  // namespace tollen::test
