#pragma once

// Owning handles for GLib/GObject values, so that nothing in the program unrefs or frees by hand.

#include <glib-object.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

namespace tollen::support::glib {

struct GObjectUnref {
    void operator()(gpointer object) const noexcept {
        if (object != nullptr) {
            g_object_unref(object);
        }
    }
};

// One strong reference to a GObject.
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// Adopts a reference the caller already owns (a function's "transfer full" result).
template <class T>
[[nodiscard]] GObjectPtr<T> adopt(T* object) noexcept {
    return GObjectPtr<T>(object);
}

// Takes a reference of its own to an object lent to us ("transfer none"); a floating reference is sunk.
template <class T>
[[nodiscard]] GObjectPtr<T> retain(T* object) noexcept {
    return GObjectPtr<T>(object == nullptr ? nullptr : static_cast<T*>(g_object_ref_sink(object)));
}

// A unique owner for any value released by one C function (boxed types, headers, URIs).
template <class T, auto Release>
struct ReleaseWith {
    void operator()(T* value) const noexcept {
        if (value != nullptr) {
            Release(value);
        }
    }
};
template <class T, auto Release>
using UniqueHandle = std::unique_ptr<T, ReleaseWith<T, Release>>;

struct GFreeDeleter {
    void operator()(gpointer memory) const noexcept { g_free(memory); }
};
using GCharPtr = std::unique_ptr<gchar, GFreeDeleter>;

struct GErrorDeleter {
    void operator()(GError* error) const noexcept {
        if (error != nullptr) {
            g_error_free(error);
        }
    }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GBytesDeleter {
    void operator()(GBytes* bytes) const noexcept {
        if (bytes != nullptr) {
            g_bytes_unref(bytes);
        }
    }
};
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;
using GUriPtr = UniqueHandle<GUri, &g_uri_unref>;
using GChecksumPtr = UniqueHandle<GChecksum, &g_checksum_free>;

// Fills a GError out-parameter and owns what it receives: `call(..., error.out())`.
class ErrorSlot {
public:
    [[nodiscard]] GError** out() noexcept { return &error_; }
    [[nodiscard]] GErrorPtr take() noexcept { return GErrorPtr(std::exchange(error_, nullptr)); }
    [[nodiscard]] const char* message() const noexcept {
        return error_ != nullptr ? error_->message : "unknown error";
    }
    [[nodiscard]] explicit operator bool() const noexcept { return error_ != nullptr; }
    ErrorSlot() = default;
    ErrorSlot(const ErrorSlot&) = delete;
    ErrorSlot& operator=(const ErrorSlot&) = delete;
    ~ErrorSlot() { GErrorDeleter{}(error_); }

private:
    GError* error_ = nullptr;
};

// One signal handler, disconnected when this handle dies. The instance is watched with a weak pointer,
// so a handle that outlives its object does nothing on destruction.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(gpointer instance, const char* signal, GCallback callback, gpointer data,
                     GConnectFlags flags = GConnectFlags{})
        : watch_(std::make_unique<Watch>()) {
        watch_->instance = instance;
        watch_->id = g_signal_connect_data(instance, signal, callback, data, nullptr, flags);
        g_object_add_weak_pointer(G_OBJECT(instance), &watch_->instance);
    }
    SignalConnection(SignalConnection&&) noexcept = default;
    SignalConnection& operator=(SignalConnection&& other) noexcept {
        disconnect();
        watch_ = std::move(other.watch_);
        return *this;
    }
    SignalConnection(const SignalConnection&) = delete;
    SignalConnection& operator=(const SignalConnection&) = delete;
    ~SignalConnection() { disconnect(); }

    void disconnect() noexcept {
        if (watch_ == nullptr || watch_->instance == nullptr) {
            watch_.reset();
            return;
        }
        g_object_remove_weak_pointer(G_OBJECT(watch_->instance), &watch_->instance);
        if (g_signal_handler_is_connected(watch_->instance, watch_->id) != FALSE) {
            g_signal_handler_disconnect(watch_->instance, watch_->id);
        }
        watch_.reset();
    }

private:
    // Kept on the heap so that the weak pointer's address survives moves of the handle.
    struct Watch {
        gpointer instance = nullptr;
        gulong id = 0;
    };
    std::unique_ptr<Watch> watch_;
};

// A one-shot timeout on the main loop: `work` runs once after the delay, unless the timeout is stopped,
// started again, or this handle dies first. `work` may start the timeout again.
class Timeout {
public:
    Timeout() = default;
    Timeout(const Timeout&) = delete;
    Timeout& operator=(const Timeout&) = delete;
    ~Timeout() { stop(); }

    void start(std::chrono::milliseconds delay, std::move_only_function<void()> work) {
        stop();
        const auto milliseconds = std::max<std::chrono::milliseconds::rep>(delay.count(), 0);
        id_ = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(milliseconds), &Timeout::fire,
                                 new Pending{this, std::move(work)},
                                 [](gpointer pending) { delete static_cast<Pending*>(pending); });
    }
    void stop() noexcept {
        if (id_ != 0) {
            g_source_remove(std::exchange(id_, 0));
        }
    }
    [[nodiscard]] bool active() const noexcept { return id_ != 0; }

private:
    struct Pending {
        Timeout* owner;
        std::move_only_function<void()> work;
    };
    static gboolean fire(gpointer data) {
        auto* pending = static_cast<Pending*>(data);
        pending->owner->id_ = 0;
        auto work = std::move(pending->work);
        work();
        return G_SOURCE_REMOVE;
    }
    guint id_ = 0;
};

}  // namespace tollen::support::glib
