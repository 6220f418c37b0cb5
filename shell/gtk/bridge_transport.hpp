#pragma once

#include <memory>
#include <string>
#include <vector>

#include "shell/bridge/bridge_endpoint.hpp"
#include "shell/bridge/refused_calls.hpp"
#include "shell/gtk/compat.hpp"
#include "shell/page/page_session.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

// The page's way to the host: one request per call on the bridge scheme ("tollen-ipc"), and the web
// view's message channel as the fallback. Both hand the call to the bridge endpoint and finish it on the
// main thread when the reply arrives from whatever thread answered. A call the endpoint refuses for its
// key gets no answer (see RefusedCalls): a request ends as a failed load after the same short time, a
// message of the channel stays unanswered until the page is replaced.
class BridgeTransport {
public:
    BridgeTransport(WebKitWebContext* context, WebKitUserContentManager* content, BridgeEndpoint& bridge,
                    std::string window_label);
    ~BridgeTransport();
    BridgeTransport(const BridgeTransport&) = delete;
    BridgeTransport& operator=(const BridgeTransport&) = delete;

    // The web view whose page the calls come from.
    void attach(WebKitWebView* view);

private:
    static void on_scheme_request(WebKitURISchemeRequest* request, gpointer cell);
    static gboolean on_channel_message(WebKitUserContentManager* content, JSCValue* value,
                                       WebKitScriptMessageReply* reply, gpointer self);
    static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    void let_go_due_refusals();

    [[nodiscard]] bridge::PageCaller caller() const;
    [[nodiscard]] bridge::PageCaller caller_of(const bridge::TransportRequest& request) const;

    // The scheme handler stays registered with the web context, which may outlive this transport; the
    // registration holds this cell, which forgets the transport when it goes.
    struct Cell {
        BridgeTransport* transport;
    };
    std::shared_ptr<Cell> cell_;
    BridgeEndpoint& bridge_;
    std::string window_label_;
    WebKitWebView* view_ = nullptr;
    // The page the view shows: a new one on each committed document and when the web process ends; the
    // last goes with the transport, when the window closes.
    std::shared_ptr<PageSession> page_ = std::make_shared<PageSession>();
    RefusedCalls refused_;
    support::glib::Timeout refusal_timer_;
    support::glib::SignalConnection channel_;
    support::glib::SignalConnection load_;
    support::glib::SignalConnection web_process_ended_;
};

}  // namespace tollen::shell::gtk
