// The yardstick for the bridge memory benchmark (run.py here): the least a WebKitGTK program does to
// receive request bodies on a custom scheme. One web view shows a page of its own scheme ("bare"), which
// posts bodies to a second scheme ("bare-sink") the way the page posts bridge calls, then ends the
// program; it prints the process's peak resident memory (VmHWM) in KiB.
//
// Usage: bare_scheme --sink=refuse|read <scenario>
//   --sink=refuse  every body request is ended with an error, its body never looked at (a refused call)
//   --sink=read    the body is taken through webkit_uri_scheme_request_get_http_body and read to its end,
//                  then answered (what the engine costs a program that reads a call's body)
//   scenarios: idle (the page only), raw-3x100 (three 100 MiB bodies, one after the other), raw-300 (one
//   300 MiB body), json-55m (a JSON list of 55 million numbers from 0 to 255)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

namespace {

bool read_bodies = false;

// The page: `scenario` posts its bodies to the sink in order, each after the last one ended, then sets
// the title "done". The bodies are made in the page; only the host's memory is measured.
constexpr const char* page = R"html(<!doctype html><meta charset="utf-8"><title>bare</title><script>
const MiB = 1024 * 1024;
const post = (body, type) =>
  fetch('bare-sink://localhost/call', { method: 'POST', body, headers: { 'Content-Type': type } }).then(
    (answer) => answer.arrayBuffer(), () => null);
const raw = (size) => { const bytes = new Uint8Array(size); for (let i = 0; i < size; i += 4096) bytes[i] = i & 255; return bytes; };
const scenarios = {
  'idle': async () => {},
  'raw-3x100': async () => { for (let i = 0; i < 3; i++) await post(raw(100 * MiB), 'application/octet-stream'); },
  'raw-300': async () => { await post(raw(300 * MiB), 'application/octet-stream'); },
  'json-55m': async () => {
    const numbers = new Array(55_000_000);
    for (let i = 0; i < numbers.length; i++) numbers[i] = (i * 7919) & 255;
    await post(JSON.stringify({ data: numbers }), 'application/json');
  },
};
const name = location.search.slice(1);
setTimeout(() => scenarios[name]().then(() => { document.title = 'done'; }), 500);
</script>)html";

void serve_page(WebKitURISchemeRequest* request, gpointer) {
    const auto length = static_cast<gssize>(std::strlen(page));
    GInputStream* stream = g_memory_input_stream_new_from_data(page, length, nullptr);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
    webkit_uri_scheme_response_set_content_type(response, "text/html");
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void answer(WebKitURISchemeRequest* request, int status) {
    GInputStream* stream = g_memory_input_stream_new();
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, 0);
    webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST");
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "*");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
}

void serve_sink(WebKitURISchemeRequest* request, gpointer) {
    const std::string_view method = webkit_uri_scheme_request_get_http_method(request);
    if (method == "OPTIONS") {
        answer(request, 204);
        return;
    }
    if (!read_bodies) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "refused");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
        static char chunk[64 * 1024];
        while (g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr) > 0) {
        }
        g_object_unref(body);
    }
    answer(request, 200);
}

long peak_resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

void on_title(WebKitWebView* view, GParamSpec*, gpointer) {
    if (std::string_view(webkit_web_view_get_title(view) ? webkit_web_view_get_title(view) : "") == "done") {
        std::printf("%ld\n", peak_resident_kib());
        std::fflush(stdout);
        gtk_main_quit();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 ||
        (std::string_view(argv[1]) != "--sink=refuse" && std::string_view(argv[1]) != "--sink=read")) {
        std::fputs("usage: bare_scheme --sink=refuse|read <scenario>\n", stderr);
        return 2;
    }
    read_bodies = std::string_view(argv[1]) == "--sink=read";
    gtk_init(nullptr, nullptr);
    WebKitWebContext* context = webkit_web_context_get_default();
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare");
    webkit_security_manager_register_uri_scheme_as_secure(security, "bare-sink");
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bare-sink");
    webkit_web_context_register_uri_scheme(context, "bare", &serve_page, nullptr, nullptr);
    webkit_web_context_register_uri_scheme(context, "bare-sink", &serve_sink, nullptr, nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    g_signal_connect(view, "notify::title", G_CALLBACK(&on_title), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    const std::string address = std::string("bare://localhost/?") + argv[2];
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
