#include "shell/page_frames.hpp"

#include "shell/bridge/bridge_protocol.hpp"

namespace tollen::shell {

namespace {

bool is_own(std::string_view uri) {
    return bridge::origin_of(uri) == PageOrigin::Local;
}

}  // namespace

void PageFrames::frame_loaded(std::string_view uri) {
    if (!is_own(uri)) {
        foreign_frame_ = true;
    }
}

bool PageFrames::permissions_are_ours(std::string_view page_uri) const {
    return !foreign_frame_ && is_own(page_uri);
}

}  // namespace tollen::shell
