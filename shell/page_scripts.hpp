#pragma once

// The scripts the shell puts into its pages, embedded at build time from the .js files beside the code
// that uses them (scripts/embed_page_scripts.cmake). Each file says when it runs and what it defines; a
// quoted '@NAME@' in it is a placeholder that fill_script_template fills with a JSON literal.

#include <string_view>

namespace tollen::shell::page_scripts {

extern const std::string_view bridge;          // shell/bridge/bridge_script.js
extern const std::string_view channel_relay;   // shell/bridge/channel_relay.js
extern const std::string_view dialog;          // shell/services/dialog_script.js
extern const std::string_view download_names;  // shell/files/download_names.js
extern const std::string_view frame_watch;     // shell/page/frame_watch.js
extern const std::string_view os_info;         // shell/services/os_info_script.js

}  // namespace tollen::shell::page_scripts
