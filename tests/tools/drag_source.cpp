// A stand-in for a file manager in the real-window tests: a small window at the right of the screen from
// which the test drags one file (text/uri-list) with xdotool. Prints "ready" once it is shown, "refused"
// when the drop target turned the drag down and "finished" when a drag has ended.
// Usage: tollen_drag_source <file path>
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

std::string file_uri;

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
    const std::string list = file_uri + "\r\n";
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8,
                           reinterpret_cast<const guchar*>(list.data()), static_cast<gint>(list.size()));
}

void on_drag_end(GtkWidget*, GdkDragContext*, gpointer) {
    std::puts("finished");
    std::fflush(stdout);
}

gboolean on_drag_failed(GtkWidget*, GdkDragContext*, GtkDragResult, gpointer) {
    std::puts("refused");
    std::fflush(stdout);
    return FALSE;
}

gboolean on_mapped(GtkWidget*, GdkEvent*, gpointer) {
    std::puts("ready");
    std::fflush(stdout);
    return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: tollen_drag_source <file path>\n", stderr);
        return 2;
    }
    gtk_init(nullptr, nullptr);
    g_autofree gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
    file_uri = uri;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "drag source");
    gtk_window_set_default_size(GTK_WINDOW(window), 200, 200);
    gtk_window_move(GTK_WINDOW(window), 1000, 100);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add(GTK_CONTAINER(window), area);
    static GtkTargetEntry uri_list{const_cast<gchar*>("text/uri-list"), 0, 0};
    gtk_drag_source_set(area, GDK_BUTTON1_MASK, &uri_list, 1, GDK_ACTION_COPY);
    g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
    g_signal_connect(area, "drag-end", G_CALLBACK(on_drag_end), nullptr);
    g_signal_connect(area, "drag-failed", G_CALLBACK(on_drag_failed), nullptr);
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
