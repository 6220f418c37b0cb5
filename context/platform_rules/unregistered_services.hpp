#pragma once

// Kept from the other platform's shell: the permission tables of the services that this program does not
// register, the shell's core services (application, events, images, menus, paths, resources, tray, web
// views, windows) and the URL opener. Kept because the program's capability grants their default groups
// and every grant must resolve against a table; acts on no Linux path: no service of these names is
// registered, so their granted commands pass the access test and are then answered with the
// missing-service error.

#include <array>
#include <string_view>
#include <vector>

#include "context/permissions.hpp"

namespace tollen::context {

// A service's commands, and the commands that its default group allows, in the group's order.
struct UnregisteredService {
    std::string_view name;
    std::vector<std::string_view> commands;
    std::vector<std::string_view> default_commands;
};

// The core services, each with a table "core:<name>".
[[nodiscard]] std::vector<UnregisteredService> core_services();

// The core set's default group stands for these services' default groups, in this order.
inline constexpr std::array<std::string_view, 9> core_default_order = {
    service_names::path,      service_names::event, service_names::window,
    service_names::webview,   service_names::app,   service_names::image,
    service_names::resources, service_names::menu,  service_names::tray,
};

// The URL opener's commands, and the addresses its default group allows it to open.
inline constexpr std::array<std::string_view, 3> opener_commands = {"open_path", "open_url",
                                                                    "reveal_item_in_dir"};
inline constexpr std::array<std::string_view, 4> opener_default_url_patterns = {"mailto:*", "tel:*",
                                                                                "http://*", "https://*"};

}  // namespace tollen::context
