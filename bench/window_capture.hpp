#pragma once

// Capturing a window's picture often and cheaply, for measurements that time what the user sees.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tollen::bench {

// Captures a window's content through shared memory (a copy inside the X server, no socket transfer),
// so that capturing every few milliseconds takes little from the programs being measured.
class WindowCapture {
public:
    WindowCapture(Display* display, Window window) : display_(display), window_(window) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, window, &attributes) == 0)
            return;
        image_ = XShmCreateImage(display, attributes.visual, static_cast<unsigned>(attributes.depth), ZPixmap,
                                 nullptr, &segment_, static_cast<unsigned>(attributes.width),
                                 static_cast<unsigned>(attributes.height));
        if (image_ == nullptr)
            return;
        segment_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * image_->height,
                                IPC_CREAT | 0600);
        segment_.shmaddr = image_->data = static_cast<char*>(shmat(segment_.shmid, nullptr, 0));
        segment_.readOnly = False;
        attached_ = XShmAttach(display, &segment_) != 0;
        XSync(display, False);
        shmctl(segment_.shmid, IPC_RMID, nullptr);
    }
    WindowCapture(const WindowCapture&) = delete;
    WindowCapture& operator=(const WindowCapture&) = delete;
    ~WindowCapture() {
        if (attached_)
            XShmDetach(display_, &segment_);
        if (image_ != nullptr) {
            shmdt(segment_.shmaddr);
            image_->data = nullptr;
            XDestroyImage(image_);
        }
    }

    // A fingerprint of the window's current picture; none if it could not be captured.
    std::optional<std::uint64_t> fingerprint() {
        if (!attached_ || XShmGetImage(display_, window_, image_, 0, 0, AllPlanes) == 0)
            return std::nullopt;
        const auto* words = reinterpret_cast<const std::uint64_t*>(image_->data);
        const std::size_t count = static_cast<std::size_t>(image_->bytes_per_line) * image_->height / 8;
        std::uint64_t hash = 0xcbf29ce484222325ULL;
        for (std::size_t i = 0; i < count; ++i)
            hash = (hash ^ words[i]) * 0x100000001b3ULL;
        return hash;
    }

private:
    Display* display_;
    Window window_;
    XShmSegmentInfo segment_{};
    XImage* image_ = nullptr;
    bool attached_ = false;
};

}  // namespace tollen::bench
