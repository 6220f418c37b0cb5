/*
 * Describes the one window the program opens as a plain record, with a default for every key, so a
 * default-constructed WindowSettings is the window when the configuration gives nothing. Optional
 * fields stay empty when their key is absent, and the enumerations give the named choices that
 * some keys take. The defaulted equality compares every field, Position included, so two records
 * are equal only when all their settings agree.
 */
#pragma once

#include <optional>
#include <string>

#include "context/settings.hpp"

namespace tollen::context {

enum class TitleBarStyle { Visible, Transparent, Overlay };
enum class ScrollBarStyle { Default, FluentOverlay };
enum class WindowTheme { Light, Dark };

struct Position {
    double x = 0;
    double y = 0;

    bool operator==(const Position&) const = default;
};

// The one window the program opens. Fields in the declaration order of the configuration's keys; every
// default is the reader's default. The reader has no title of the program's own (the build sets it to the
// product name), so the default title is empty.
struct WindowSettings {
    // Taken from settings::main_window_label, so the window, its web view and the window pattern
    // of the grants share one name; the string copy lets the record own its text.
    std::string label = std::string(settings::main_window_label);
    bool create = true;
    std::string url = "index.html";
    std::optional<std::string> user_agent;
    bool drag_drop_enabled = true;
    bool center = false;
    // x and y are separate optionals, so one may be set without the other; both empty means no
    // position is given.
    std::optional<double> x;
    std::optional<double> y;
    double width = 800;
    double height = 600;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<double> max_width;
    std::optional<double> max_height;
    bool prevent_overflow = false;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    std::string title = {};
    bool fullscreen = false;
    bool focus = true;
    bool focusable = true;
    bool transparent = false;
    bool maximized = false;
    bool visible = true;
    bool decorations = true;
    bool always_on_bottom = false;
    bool always_on_top = false;
    bool visible_on_all_workspaces = false;
    bool content_protected = false;
    bool skip_taskbar = false;
    std::optional<std::string> window_classname;
    std::optional<WindowTheme> theme;
    TitleBarStyle title_bar_style = TitleBarStyle::Visible;
    std::optional<Position> traffic_light_position;
    bool hidden_title = false;
    bool accept_first_mouse = false;
    std::optional<std::string> tabbing_identifier;
    std::optional<std::string> additional_browser_args;
    bool shadow = true;
    std::optional<std::string> window_effects;
    bool incognito = false;
    std::optional<std::string> parent;
    std::optional<std::string> proxy_url;
    bool zoom_hotkeys_enabled = false;
    bool browser_extensions_enabled = false;
    bool use_https_scheme = false;
    // Three states: empty leaves the developer tools to the reader's default, while true or false
    // sets them outright.
    std::optional<bool> devtools;
    std::optional<std::string> background_color;
    bool background_throttling = false;
    bool javascript_disabled = false;
    bool allow_link_preview = true;
    bool disable_input_accessory_view = false;
    std::optional<std::string> data_directory;
    std::optional<std::string> data_store_identifier;
    ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;

    // Defaulted, so any field added to the record joins the comparison without further code.
    bool operator==(const WindowSettings&) const = default;
};

}  // namespace tollen::context
