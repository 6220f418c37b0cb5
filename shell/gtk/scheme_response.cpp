/*
 * Finishes WebKit custom-scheme requests. A response streams its body from GBytes that own the
 * moved-in buffer and carries status, content type and headers. A failure becomes a GIO not-found
 * error.
 */
#include "shell/gtk/scheme_response.hpp"

#include <string>

#include "shell/gtk/webkit_handles.hpp"
#include "support/glib_handles.hpp"

namespace tollen::shell::gtk {

namespace {

support::glib::GBytesPtr bytes_without_copy(Bytes body) {
    // The Bytes move to the heap so the GBytes can point at their data. The free function deletes
    // them when the last GBytes reference goes, so the body is never copied.
    auto* owned = new Bytes(std::move(body));
    return support::glib::GBytesPtr(g_bytes_new_with_free_func(
        owned->data(), owned->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, owned));
}

}  // namespace

void finish_scheme_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                           const HeaderList& headers, Bytes body) {
    // Read before the move, since `body` is moved from on the next line.
    const auto size = static_cast<gint64>(body.size());
    const support::glib::GBytesPtr bytes = bytes_without_copy(std::move(body));
    const auto stream = support::glib::adopt(g_memory_input_stream_new_from_bytes(bytes.get()));
    const auto response = support::glib::adopt(webkit_uri_scheme_response_new(stream.get(), size));
    const std::string type(content_type);
    webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());

    SoupHeadersPtr soup_headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
    bool has_content_type = false;
    for (const auto& [name, value] : headers) {
        // Compared case-insensitively. For example, a header ("content-type", "text/css") sets
        // this flag, so that value stays and the response's content type is not added below.
        has_content_type = has_content_type || g_ascii_strcasecmp(name.c_str(), "content-type") == 0;
        soup_message_headers_append(soup_headers.get(), name.c_str(), value.c_str());
    }
    if (!has_content_type) {
        soup_message_headers_replace(soup_headers.get(), "Content-Type", type.c_str());
    }
    // The response takes ownership of the headers.
    webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers.release());
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

void fail_scheme_request(WebKitURISchemeRequest* request, std::string_view message) {
    const std::string text(message);
    // The message is copied first, since a string_view need not end in a null; out() gives GLib
    // the error location and take() hands the error back.
    support::glib::ErrorSlot error;
    g_set_error_literal(error.out(), G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
    webkit_uri_scheme_request_finish_error(request, error.take().get());
}

}  // namespace tollen::shell::gtk
