#include "shell/gtk/web_context.hpp"

#include <string>

#include "shell/bridge/bridge_protocol.hpp"

namespace tollen::shell::gtk {

GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier) {
    const std::string id(identifier);
    const GCharPtr data_directory(g_build_filename(g_get_user_data_dir(), id.c_str(), nullptr));
    const GCharPtr cache_directory(g_build_filename(g_get_user_cache_dir(), id.c_str(), nullptr));
    auto data_manager = adopt(WEBKIT_WEBSITE_DATA_MANAGER(
        g_object_new(WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_directory.get(),
                     "base-cache-directory", cache_directory.get(), nullptr)));
    auto context = adopt(webkit_web_context_new_with_website_data_manager(data_manager.get()));

    // Module scripts and dynamic import() need a secure origin; a scheme registered as local fails the
    // access-control checks of module loading.
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context.get());
    const std::string assets(bridge::asset_scheme);
    const std::string ipc(bridge::ipc_scheme);
    webkit_security_manager_register_uri_scheme_as_secure(security, assets.c_str());
    webkit_security_manager_register_uri_scheme_as_secure(security, ipc.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, ipc.c_str());
    return context;
}

}  // namespace tollen::shell::gtk
