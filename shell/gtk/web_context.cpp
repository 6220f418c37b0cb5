/*
 * Makes the window's web context. It works out the web view's data and cache folders from the XDG
 * user folders and the identifier, and moves stored data from the earlier folder into the new one.
 * It then builds a website data manager on those folders and registers the asset and ipc schemes
 * as secure, with ipc also CORS-enabled.
 */
#include "shell/gtk/web_context.hpp"

#include <iostream>
#include <string>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/files/web_view_folders.hpp"

namespace tollen::shell::gtk {

support::glib::GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier) {
    const auto folders = web_view_folders({.data_home = g_get_user_data_dir(),
                                           .state_home = g_get_user_state_dir(),
                                           .cache_home = g_get_user_cache_dir()},
                                          identifier);
    // A failed move is only reported; the context is still made on the new data folder.
    if (auto moved = migrate_web_view_data(folders.legacy_data, folders.data); !moved) {
        std::cerr << "the web view's stored data of an earlier run was not moved: " << moved.error() << '\n';
    }
    // The data manager is built with g_object_new so both base folders can be set as construct
    // properties.
    auto data_manager = support::glib::adopt(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", folders.data.c_str(),
                     "base-cache-directory", folders.cache.c_str(), nullptr)));
    auto context = support::glib::adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));

    // Module scripts and dynamic import() need a secure origin; a scheme registered as local fails the
    // access-control checks of module loading.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    // Copied into std::string because the WebKit calls need null-terminated text.
    const std::string assets(bridge::asset_scheme);
    const std::string ipc(bridge::ipc_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, assets.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, ipc.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ipc.c_str());
    return context;
}

}  // namespace tollen::shell::gtk
