#pragma once

// The program's compiled-in settings: values that say who the program is and where its page comes from.
// None of them changes what the program does; they are kept here, by name, so that nothing else hides
// them in its logic.

#include <string_view>

#include "context/version.hpp"  // settings::version, generated from the project's version

namespace tollen::context::settings {

inline constexpr std::string_view product_name = "Tollen";
// Lower-case reverse-domain identity; the shell derives the per-user data folder from it.
inline constexpr std::string_view identifier = "app.tollen.desktop";
// The label of the program's one window and its web view: the window settings' default (which the bridge
// tells the page) and the window pattern of every grant. Defined here alone.
inline constexpr std::string_view main_window_label = "main";

// Package description.
inline constexpr std::string_view package_authors = "tollen.app";
inline constexpr std::string_view package_description = "A desktop toolbox";
inline constexpr std::string_view package_base_name = "Tollen";

// Front-end source: the page's address during development runs, and the folder the build packs.
inline constexpr std::string_view development_url = "http://localhost:1420/";
inline constexpr std::string_view front_end_folder = "../dist";

}  // namespace tollen::context::settings
