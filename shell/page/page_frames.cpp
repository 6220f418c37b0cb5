/*
 * Keeps one flag that is set from the first sign of a frame until page_replaced clears it, and
 * uses it to gate both permission answers and navigations. admits_navigation also sets the flag
 * itself when a navigation can only be a new frame's first load.
 */
#include "shell/page/page_frames.hpp"

#include <string>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/bridge/script_template.hpp"
#include "shell/page_scripts.hpp"

namespace tollen::shell {

namespace {

// A document at such an address comes from no response: the engine makes it itself.
bool has_no_response(std::string_view uri) {
    return uri.starts_with("about:");
}

}  // namespace

bool PageFrames::permissions_are_ours(std::string_view page_uri) const {
    return !frame_seen_ && bridge::origin_of(page_uri) == PageOrigin::Local;
}

bool PageFrames::admits_navigation(std::string_view uri, Navigation kind) {
    // Tested before the flag, so a reload or one of our own downloads goes on even while the page
    // holds a frame.
    if (kind == Navigation::Reload || is_own_download(uri)) {
        return true;
    }
    if (frame_seen_) {
        return false;
    }
    // The first about: navigation is still admitted and only sets the flag; every later one, apart
    // from reloads and own downloads, is refused.
    if (has_no_response(uri)) {
        frame_seen_ = true;
    }
    return true;
}

std::string frame_watch_script() {
    return fill_script_template(page_scripts::frame_watch, {{"'@HANDLER@'", frame_watch_handler}});
}

bool is_own_download(std::string_view uri) {
    const std::string own_objects = "blob:" + std::string(bridge::asset_origin) + "/";
    return uri.starts_with(own_objects) && uri.size() > own_objects.size();
}

}  // namespace tollen::shell
