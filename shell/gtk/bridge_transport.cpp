#include "shell/gtk/bridge_transport.hpp"

#include <array>
#include <chrono>
#include <string_view>
#include <utility>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/bridge/start_scripts.hpp"
#include "shell/bridge/stream_body.hpp"
#include "shell/gtk/main_thread.hpp"
#include "shell/gtk/own_page_scripts.hpp"
#include "shell/gtk/scheme_response.hpp"

namespace tollen::shell::gtk {

namespace {

// Shared ownership of a GLib-counted object whose last reference is always dropped on the main thread,
// whichever thread lets go of it last.
template <class T>
std::shared_ptr<T> main_thread_owned(T* object, void (*unref)(T*)) {
    return std::shared_ptr<T>(object,
                              [unref](T* owned) { run_on_main_thread([owned, unref] { unref(owned); }); });
}

void unref_object(WebKitURISchemeRequest* request) {
    g_object_unref(request);
}
void unref_stream(GInputStream* stream) {
    g_object_unref(stream);
}
void unref_context(JSCContext* context) {
    g_object_unref(context);
}

// The method, address and headers of a request; its body is read only once the key has been checked.
bridge::TransportRequest read_head(WebKitURISchemeRequest* request) {
    bridge::TransportRequest transport;
    const char* method = webkit_uri_scheme_request_get_http_method(request);
    transport.method = method != nullptr ? method : "GET";
    transport.uri = webkit_uri_scheme_request_get_uri(request);
    if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
        headers != nullptr) {
        SoupMessageHeadersIter iterator;
        soup_message_headers_iter_init(&iterator, headers);
        const char* name = nullptr;
        const char* value = nullptr;
        while (soup_message_headers_iter_next(&iterator, &name, &value) != FALSE) {
            transport.headers.emplace_back(name, value);
        }
    }
    return transport;
}

}  // namespace

BridgeTransport::BridgeTransport(WebKitWebContext* context, WebKitUserContentManager* content,
                                 BridgeEndpoint& bridge, std::string window_label)
    : cell_(std::make_shared<Cell>(Cell{this})), bridge_(bridge), window_label_(std::move(window_label)) {
    const std::string scheme(bridge::ipc_scheme);
    webkit_web_context_register_uri_scheme(
        context, scheme.c_str(), &BridgeTransport::on_scheme_request, new std::shared_ptr<Cell>(cell_),
        [](gpointer cell) { delete static_cast<std::shared_ptr<Cell>*>(cell); });
    // The channel's handler exists only in its own script world, which only the relay enters, in the top
    // frame of our own pages: a frame of another origin inside the page cannot post to it, whatever it
    // knows. The scheme transport judges such a frame by the Origin of its requests instead.
    const std::string handler(bridge::message_handler_name);
    const std::string world(bridge::channel_world_name);
    compat::register_reply_handler(content, handler.c_str(), world.c_str());
    webkit_user_content_manager_add_script(content,
                                           own_page_script(channel_relay_script(), world.c_str()).get());
    channel_ =
        support::glib::SignalConnection(content, ("script-message-with-reply-received::" + handler).c_str(),
                                        G_CALLBACK(&BridgeTransport::on_channel_message), this);
}

BridgeTransport::~BridgeTransport() {
    cell_->transport = nullptr;
}

void BridgeTransport::attach(WebKitWebView* view) {
    view_ = view;
    load_ = support::glib::SignalConnection(view, "load-changed",
                                            G_CALLBACK(&BridgeTransport::on_load_changed), this);
    web_process_ended_ = support::glib::SignalConnection(
        view, "web-process-terminated", G_CALLBACK(&BridgeTransport::on_web_process_terminated), this);
}

bridge::PageCaller BridgeTransport::caller() const {
    const char* uri = view_ != nullptr ? webkit_web_view_get_uri(view_) : nullptr;
    return {.window_label = window_label_,
            .webview_label = window_label_,
            .page_url = uri != nullptr ? uri : "",
            .page = page_};
}

bridge::PageCaller BridgeTransport::caller_of(const bridge::TransportRequest& request) const {
    auto page = caller();
    // A fetch names the origin of the document that made it. The top-level address says which page the
    // view shows, not which frame called: a frame of another origin inside our page is judged by its own.
    for (const auto& [name, value] : request.headers) {
        if (g_ascii_strcasecmp(name.c_str(), "origin") == 0 &&
            bridge::origin_of(value) != PageOrigin::Local) {
            page.page_url = value;
        }
    }
    return page;
}

void BridgeTransport::on_scheme_request(WebKitURISchemeRequest* request, gpointer cell) {
    auto* transport = (*static_cast<std::shared_ptr<Cell>*>(cell))->transport;
    if (transport == nullptr) {
        const support::glib::GErrorPtr error(
            g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "the window is closing"));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    auto held = main_thread_owned(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), &unref_object);
    const auto head = read_head(request);
    const auto caller = transport->caller_of(head);
    // The engine makes a new stream over the same body, without copying it, for each call of
    // get_http_body, and the endpoint opens them only once the key has passed. Each is made here and let
    // go here on the main thread, as the engine's body object is not to be shared between threads; it
    // may be read on a worker meanwhile, which only reads the body's bytes.
    const BodySource body = [request]() -> BodyReader {
        GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
        if (stream == nullptr) {
            return body_reader_of(nullptr);
        }
        return [owned = main_thread_owned(stream, &unref_stream)](std::span<std::uint8_t> into) {
            return body_reader_of(owned.get())(into);
        };
    };
    // A large body's call comes back to the main thread to be routed, unless the window has closed.
    auto back = [owner = *static_cast<std::shared_ptr<Cell>*>(cell)](std::move_only_function<void()> work) {
        run_on_main_thread([owner, work = std::move(work)]() mutable {
            if (owner->transport != nullptr) {
                work();
            }
        });
    };
    const bool answered = transport->bridge_.handle_transport(
        head, body, caller,
        [held](bridge::TransportReply reply) {
            run_on_main_thread([held, reply = std::move(reply)]() mutable {
                finish_scheme_request(held.get(), reply.status, reply.content_type, reply.headers,
                                      std::move(reply.body));
            });
        },
        std::move(back));
    if (!answered) {
        // The engine's get_http_body crashes this process for a body holding a Blob or a File (a fetch's
        // Blob, a form's file), which any frame can send, so a refused request's body is never opened:
        // every request that can carry one is taken to have one.
        const bool has_body = g_ascii_strcasecmp(head.method.c_str(), "GET") != 0 &&
                              g_ascii_strcasecmp(head.method.c_str(), "HEAD") != 0;
        transport->refused_.hold(
            held,
            [held] {
                const support::glib::GErrorPtr error(
                    g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "refused"));
                webkit_uri_scheme_request_finish_error(held.get(), error.get());
            },
            has_body, RefusedCalls::Clock::now() + RefusedCalls::request_hold);
        if (!transport->refusal_timer_.active()) {
            transport->refusal_timer_.start(RefusedCalls::request_hold,
                                            [transport] { transport->let_go_due_refusals(); });
        }
    }
}

void BridgeTransport::let_go_due_refusals() {
    const auto now = RefusedCalls::Clock::now();
    if (const auto next = refused_.let_go_due(now); next) {
        refusal_timer_.start(std::chrono::ceil<std::chrono::milliseconds>(*next - now),
                             [this] { let_go_due_refusals(); });
    }
}

gboolean BridgeTransport::on_channel_message(WebKitUserContentManager*, JSCValue* value,
                                             WebKitScriptMessageReply* reply, gpointer self) {
    auto* transport = static_cast<BridgeTransport*>(self);
    const support::glib::GCharPtr text(jsc_value_is_string(value) != FALSE ? jsc_value_to_string(value)
                                                                           : jsc_value_to_json(value, 0));
    auto held_reply =
        main_thread_owned(webkit_script_message_reply_ref(reply), &webkit_script_message_reply_unref);
    auto held_context =
        main_thread_owned(JSC_CONTEXT(g_object_ref(jsc_value_get_context(value))), &unref_context);
    const bool answered = transport->bridge_.handle_channel_message(
        text != nullptr ? std::string_view(text.get()) : std::string_view(), transport->caller(),
        [held_reply, held_context](std::string answer) {
            run_on_main_thread([held_reply, held_context, answer = std::move(answer)] {
                const auto result =
                    support::glib::adopt(jsc_value_new_string(held_context.get(), answer.c_str()));
                webkit_script_message_reply_return_value(held_reply.get(), result.get());
            });
        });
    if (!answered) {
        // Letting a message go drops its reply handle unused.
        transport->refused_.hold(
            held_reply, [] {}, false);
    }
    return TRUE;
}

void BridgeTransport::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED) {
        auto* transport = static_cast<BridgeTransport*>(self);
        transport->refused_.clear();
        // A new document: what the host kept for the page it replaces goes.
        transport->page_ = std::make_shared<PageSession>();
    }
}

void BridgeTransport::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason,
                                                gpointer self) {
    // The page is gone with its process, before any reload brings a new one.
    static_cast<BridgeTransport*>(self)->page_ = std::make_shared<PageSession>();
}

}  // namespace tollen::shell::gtk
