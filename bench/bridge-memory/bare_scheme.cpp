// The yardstick for the bridge memory benchmark (bridgeMemory.bench.ts here): the least a WebKitGTK program
// does to receive request bodies on a custom scheme. One web view shows a page of its own scheme ("bare"),
// which runs a scenario of scenarios.js, posting bodies to a second scheme ("bare-sink") the way the page
// posts bridge calls, then ends the program. It prints the process's peak resident memory (VmHWM) in KiB
// on one line and what the scenario answered (JSON) on the next.
//
// Usage: bare_scheme --sink=refuse|read <scenarios.js> <scenario>
//   --sink=refuse  every body request is ended with an error, its body never looked at (a refused call)
//   --sink=read    the body is taken through webkit_uri_scheme_request_get_http_body and read to its end,
//                  then answered (what the engine costs a program that reads a call's body)
//   Small calls (the address ending in "/small") are read and answered either way.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

bool read_bodies = false;

std::string scenarios_script;

// The page: runs the scenario named in its address with the bare program's way of calling, then posts
// what the scenario answered to the sink's "done", which ends the program.
constexpr const char* page = R"html(<!doctype html><meta charset="utf-8"><title>bare</title>
<script src="scenarios.js"></script><script>
const post = (path, body, type) =>
  fetch('bare-sink://localhost/' + path, { method: 'POST', body, headers: { 'Content-Type': type } }).then(
    (answer) => answer.arrayBuffer().then(() => 'answered ' + answer.status), () => 'failed');
const send = {
  keyless: (bytes) => post('call', bytes, 'application/octet-stream'),
  call: (command, args) => post('call', JSON.stringify(args), 'application/json'),
  raw: (bytes) => post('call', bytes, 'application/octet-stream'),
  small: { url: 'bare-sink://localhost/small', init: { method: 'POST', body: '{}', headers: { 'Content-Type': 'application/json' } } },
};
setTimeout(() => bridgeScenario(location.search.slice(1), send).then(
  (result) => post('done', JSON.stringify(result), 'application/json'),
  (error) => post('done', JSON.stringify({ ends: ['threw: ' + error], took: 0, small: [] }), 'application/json')), 500);
</script>)html";

void serve_text(WebKitURISchemeRequest* request, const std::string& text, const char* type) {
    GBytes* bytes = g_bytes_new(text.data(), text.size());
    GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
    WebKitURISchemeResponse* response =
        webkit_uri_scheme_response_new(stream, static_cast<gint64>(text.size()));
    webkit_uri_scheme_response_set_content_type(response, type);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(bytes);
}

void serve_page(WebKitURISchemeRequest* request, gpointer) {
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (path.ends_with("scenarios.js")) {
        serve_text(request, scenarios_script, "text/javascript");
    } else {
        serve_text(request, page, "text/html");
    }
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

void serve_sink(WebKitURISchemeRequest* request, gpointer) {
    const std::string_view method = webkit_uri_scheme_request_get_http_method(request);
    if (method == "OPTIONS") {
        answer(request, 204);
        return;
    }
    const std::string_view path = webkit_uri_scheme_request_get_path(request);
    if (path.ends_with("/done")) {
        std::string result;
        if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
            char chunk[4096];
            gssize count = 0;
            while ((count = g_input_stream_read(body, chunk, sizeof chunk, nullptr, nullptr)) > 0) {
                result.append(chunk, static_cast<std::size_t>(count));
            }
            g_object_unref(body);
        }
        std::printf("%ld\n%s\n", peak_resident_kib(), result.c_str());
        std::fflush(stdout);
        gtk_main_quit();
        return;
    }
    const bool small = path.ends_with("/small");
    if (!read_bodies && !small) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 ||
        (std::string_view(argv[1]) != "--sink=refuse" && std::string_view(argv[1]) != "--sink=read")) {
        std::fputs("usage: bare_scheme --sink=refuse|read <scenarios.js> <scenario>\n", stderr);
        return 2;
    }
    read_bodies = std::string_view(argv[1]) == "--sink=read";
    std::ifstream script(argv[2]);
    scenarios_script.assign(std::istreambuf_iterator<char>(script), std::istreambuf_iterator<char>());
    if (scenarios_script.empty()) {
        std::fprintf(stderr, "bare_scheme: cannot read %s\n", argv[2]);
        return 2;
    }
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
    gtk_container_add(GTK_CONTAINER(window), view);
    const std::string address = std::string("bare://localhost/?") + argv[3];
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address.c_str());
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
