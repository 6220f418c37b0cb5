/*
 * Parses absolute http and https addresses through GLib's URI parser and turns them into HttpUrl
 * parts, then writes them back out as text. parse_http_url first rejects white space and control
 * bytes, then checks the scheme, credentials, host and port. It lowercases scheme and host, puts
 * brackets back around IPv6 hosts, drops the scheme's default port and writes an empty path as
 * "/". href joins the stored parts in order.
 */
#include "context/http_url.hpp"

#include <glib.h>

#include "support/ascii.hpp"
#include "support/glib_handles.hpp"

namespace tollen::context {
namespace {}  // namespace

std::string HttpUrl::href() const {
    std::string out = scheme + "://" + host;
    if (port) {
        out += ':' + std::to_string(*port);
    }
    out += path;
    if (query) {
        out += '?' + *query;
    }
    if (fragment) {
        out += '#' + *fragment;
    }
    return out;
}

std::expected<HttpUrl, UrlError> parse_http_url(std::string_view text) {
    auto fail = [&](std::string reason) {
        return std::unexpected(UrlError{.text = std::string(text), .reason = std::move(reason)});
    };
    // Every byte at or below space, and DEL, is rejected before GLib sees the text.
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) {
            return fail("white space or a control character in the address");
        }
    }
    const std::string owned(text);
    GError* raw_error = nullptr;
    // G_URI_FLAGS_ENCODED keeps percent-escapes in the path, query and fragment as written rather
    // than decoding them.
    const support::glib::GUriPtr uri(
        g_uri_parse(owned.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_ENCODED | G_URI_FLAGS_SCHEME_NORMALIZE),
                    &raw_error));
    // Takes ownership of any error GLib set, so it is freed on every path out.
    const support::glib::GErrorPtr error(raw_error);
    if (!uri) {
        return fail(error ? error->message : "not an absolute address");
    }

    HttpUrl url;
    url.scheme = support::ascii::lower(g_uri_get_scheme(uri.get()));
    if (url.scheme != "http" && url.scheme != "https") {
        return fail("scheme \"" + url.scheme + "\" is not http or https");
    }
    if (g_uri_get_userinfo(uri.get()) != nullptr) {
        return fail("credentials in the address");
    }
    const char* host = g_uri_get_host(uri.get());
    if (host == nullptr || *host == '\0') {
        return fail("no host");
    }
    url.host = support::ascii::lower(host);
    // GLib hands back an IPv6 literal without its brackets; a colon in the host marks one, and the
    // brackets are restored.
    if (url.host.find(':') != std::string::npos) {
        url.host = '[' + url.host + ']';
    }
    const int port = g_uri_get_port(uri.get());
    if (port > 65535) {
        return fail("port out of range");
    }
    const int default_port = url.scheme == "http" ? 80 : 443;
    if (port >= 0 && port != default_port) {
        url.port = static_cast<std::uint16_t>(port);
    }
    url.path = g_uri_get_path(uri.get());
    if (url.path.empty()) {
        url.path = "/";
    }
    if (const char* query = g_uri_get_query(uri.get())) {
        url.query = query;
    }
    if (const char* fragment = g_uri_get_fragment(uri.get())) {
        url.fragment = fragment;
    }
    return url;
}

}  // namespace tollen::context
