/*
 * Tracks whether a frame of another origin has received a response in the page, and uses that one
 * flag to refuse permissions and navigations back to our own origin.
 */
#include "shell/page_frames.hpp"

#include <string>

#include "shell/bridge/bridge_protocol.hpp"

namespace tollen::shell {

namespace {

bool is_own(std::string_view uri) {
    return bridge::origin_of(uri) == PageOrigin::Local;
}

}  // namespace

void PageFrames::frame_loaded(std::string_view uri) {
    // A frame of our own origin leaves the flag unchanged; only page_replaced clears it.
    if (!is_own(uri)) {
        foreign_frame_ = true;
    }
}

bool PageFrames::permissions_are_ours(std::string_view page_uri) const {
    return !foreign_frame_ && is_own(page_uri);
}

bool PageFrames::allows_navigation(std::string_view uri, Navigation kind) const {
    // Navigations to other origins always pass; only a non-reload navigation to our origin while a
    // foreign frame is present is refused.
    return !foreign_frame_ || kind == Navigation::Reload || !is_own(uri);
}

bool is_own_download(std::string_view uri) {
    const std::string own_objects = "blob:" + std::string(bridge::asset_origin) + "/";
    return uri.starts_with(own_objects) && uri.size() > own_objects.size();
}

}  // namespace tollen::shell
