#pragma once

// The program's compiled-in settings: values that say who the program is and where its maker lives on
// the network. None of them changes what the program does; they are kept here, by name, so that nothing
// else hides them in its logic.

#include <cstdint>
#include <string_view>

namespace tollen::context::settings {

inline constexpr std::string_view product_name = "Tollen";
inline constexpr std::string_view version = "1.0.2";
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

// Per-service settings carried as data for services the program does not contain.
inline constexpr std::string_view download_host = "download.tollen.app";
inline constexpr std::string_view resource_host = "static.tollen.app";
inline constexpr std::string_view avatar_host = "avatars.example-images.net";
inline constexpr std::string_view update_manifest_path = "/vexatools/norbel-tollen/windows_latest.json";
// Base64 text of the update-signature public-key file (152 characters).
inline constexpr std::string_view update_public_key =
    "dW50cnVzdGVkIGNvbW1lbnQ6IHRvbGxlbiB1cGRhdGUgcHVibGljIGtleQpwVHlHSk11SGJFTDMxSWVMMkhQY0h5R2NGUmwx"
    "U1BuWE5Zdk1JSGEvMm83NnVtZlhmS20vcjVrSlAxVnJUKzFGSm9ycy8K";

}  // namespace tollen::context::settings
