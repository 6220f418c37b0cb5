// The yardstick for the start-up benchmark: the least a WebKitGTK program does to show the built page
// from disk. One 800 x 600 window, one web view, the page's folder served through a secure custom scheme
// (module scripts need a secure origin with absolute paths), nothing else: the engine's default settings.
// For weighing the engine's settings against those defaults, options change one setting each.
// Usage: bare_webview [--acceleration=never|always] [--cache-model=document-viewer|document-browser]
//                     [--memory-limit=<MiB>] <folder of the built page>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Takes the text after the last dot in the whole path, so "/app.mjs" gives "mjs" and
// text/javascript, while a path with no dot, or an extension not listed, falls back to
// application/octet-stream.
std::string content_type(const std::string& path) {
    const auto dot = path.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : path.substr(dot + 1);
    if (extension == "html")
        return "text/html";
    if (extension == "js" || extension == "mjs")
        return "text/javascript";
    if (extension == "css")
        return "text/css";
    if (extension == "png")
        return "image/png";
    if (extension == "svg")
        return "image/svg+xml";
    if (extension == "json")
        return "application/json";
    if (extension == "wasm")
        return "application/wasm";
    if (extension == "woff2")
        return "font/woff2";
    return "application/octet-stream";
}

// Runs for each bare: request, with the page's folder as the user data given at registration. The
// path is joined to that folder, the file is read whole into memory, and it is sent with a type
// chosen from its extension.
void serve(WebKitURISchemeRequest* request, gpointer folder) {
    std::string path = webkit_uri_scheme_request_get_path(request);
    // The root and an empty path both serve index.html.
    if (path.empty() || path == "/")
        path = "/index.html";
    gchar* file = g_build_filename(static_cast<const char*>(folder), path.c_str(), nullptr);
    gchar* bytes = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    // A missing or unreadable file finishes the request with GLib's error; that error and the
    // joined path are freed here because the function returns early.
    if (!g_file_get_contents(file, &bytes, &length, &error)) {
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        g_free(file);
        return;
    }
    // The stream takes the file's bytes with g_free as their release, so they are not freed here.
    GInputStream* stream = g_memory_input_stream_new_from_data(bytes, static_cast<gssize>(length), g_free);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(length));
    const std::string type = content_type(path);
    webkit_uri_scheme_response_set_content_type(response, type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", type.c_str());
    webkit_uri_scheme_response_set_http_headers(response, headers);
    webkit_uri_scheme_request_finish_with_response(request, response);
    // Only this function's own references are dropped, after the request has been finished.
    g_object_unref(response);
    g_object_unref(stream);
    g_free(file);
}

// The 2 becomes main's exit status.
int usage() {
    g_printerr(
        "usage: bare_webview [--acceleration=never|always] [--cache-model=document-viewer|"
        "document-browser] [--memory-limit=<MiB>] <folder of the built page>\n");
    return 2;
}

}  // namespace

// Arguments are checked only for form: an unknown option, a second folder, or anything else
// starting with "--" prints the usage. Values are not checked; an unknown cache model is ignored,
// and a memory limit of zero, below zero or not a number means no limit.
int main(int argc, char** argv) {
    std::string_view acceleration;
    std::string_view cache_model;
    long memory_limit_mib = 0;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        // Each substr skips its prefix: 15 characters for "--acceleration=", 14 for
        // "--cache-model=".
        if (argument.starts_with("--acceleration="))
            acceleration = argument.substr(15);
        else if (argument.starts_with("--cache-model="))
            cache_model = argument.substr(14);
        else if (argument.starts_with("--memory-limit="))
            memory_limit_mib = std::atol(argv[i] + 15);
        else if (folder == nullptr && !argument.starts_with("--"))
            folder = argv[i];
        else
            return usage();
    }
    if (folder == nullptr) {
        return usage();
    }
    gtk_init(nullptr, nullptr);
    // The default context serves unless a memory limit is given; the memory-pressure settings are
    // given as a construction property, so a new context takes the default one's place.
    WebKitWebContext* context = webkit_web_context_get_default();
    if (memory_limit_mib > 0) {
        WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
        webkit_memory_pressure_settings_set_memory_limit(pressure, static_cast<guint>(memory_limit_mib));
        context = WEBKIT_WEB_CONTEXT(
            g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "memory-pressure-settings", pressure, nullptr));
        webkit_memory_pressure_settings_free(pressure);
    }
    if (cache_model == "document-viewer")
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    else if (cache_model == "document-browser")
        webkit_web_context_set_cache_model(context, WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
    // Both the secure marking and the scheme handler go on the same context the view uses, before
    // the page is loaded.
    webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context),
                                                          "bare");
    // The folder string lives in argv for the whole run, so no destroy notify is given; the cast
    // only fits the gpointer parameter.
    webkit_web_context_register_uri_scheme(context, "bare", &serve, const_cast<char*>(folder), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "Tollen");
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    // Closing the window ends gtk_main, so main then returns 0.
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    if (!acceleration.empty()) {
        // Any value other than "never" selects the always policy.
        webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                         acceleration == "never"
                                                             ? WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER
                                                             : WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    }
    gtk_container_add(GTK_CONTAINER(window), view);
    // The path /index.html reaches serve, which reads it from the folder.
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "bare://localhost/index.html");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
