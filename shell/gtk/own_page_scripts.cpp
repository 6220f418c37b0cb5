/*
 * Builds a user script limited to the own-pages address pattern and injected at document start in
 * the top frame, either in the page's world or in a named one.
 */
#include "shell/gtk/own_page_scripts.hpp"

#include "shell/bridge/bridge_protocol.hpp"

namespace tollen::shell::gtk {

UserScriptPtr own_page_script(const std::string& source, const char* world) {
    const std::string pattern(bridge::own_pages_pattern);
    // WebKit takes a null-terminated array of patterns, and `pattern` stays alive as a local until
    // the script is made.
    const char* const own_pages[] = {pattern.c_str(), nullptr};
    if (world == nullptr) {
        return UserScriptPtr(webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, own_pages,
                                                    nullptr));
    }
    return UserScriptPtr(webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        world, own_pages, nullptr));
}

}  // namespace tollen::shell::gtk
