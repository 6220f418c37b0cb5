#include "shell/gtk/asset_scheme.hpp"

#include <string>

#include "assets/serving/asset_serving.hpp"
#include "shell/bridge/bridge_protocol.hpp"
#include "shell/gtk/scheme_response.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

namespace {

void serve(WebKitURISchemeRequest* request, gpointer data) {
    const auto& table = *static_cast<const assets::WebAssets*>(data);
    // Kept percent-encoded: the asset lookup decodes the path itself. Relaxed, because a "%" that starts no
    // escape ("/100%") is valid in a page's address and is to be answered like any other path, with the
    // page; the strict parse refuses the whole address.
    const support::glib::GUriPtr uri(
        g_uri_parse(webkit_uri_scheme_request_get_uri(request),
                    static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_PARSE_RELAXED), nullptr));
    const char* host = uri != nullptr ? g_uri_get_host(uri.get()) : nullptr;
    if (host == nullptr || std::string_view(host) != bridge::host) {
        fail_scheme_request(request, "not served");
        return;
    }
    auto asset = assets::serve_asset(table, g_uri_get_path(uri.get()));
    if (!asset) {
        fail_scheme_request(request, "not found");
        return;
    }
    finish_scheme_request(request, 200, asset->content_type, {}, std::move(asset->bytes));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, const assets::WebAssets& table) {
    const std::string scheme(bridge::asset_scheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), &serve,
                                           const_cast<assets::WebAssets*>(&table), nullptr);
}

}  // namespace tollen::shell::gtk
