#pragma once

#include <string>
#include <string_view>

namespace tollen::shell {

// The script that dispatches the event `event_name` on the page's window, with `detail_json` (JSON text)
// written into it as a literal for the event's detail: JSON text is a JavaScript expression of the same
// value, so the detail reaches the page as data. The text is moved into the script and let go, so the
// detail is held once. Handing the engine one script costs it a copy of the text to send; handing the
// detail as an argument of a function call made it convert the text into a script value in this process
// first, which took seconds on the main thread for a large drop and kept a copy of the text here for good.
[[nodiscard]] std::string page_event_script(std::string_view event_name, std::string detail_json);

}  // namespace tollen::shell
