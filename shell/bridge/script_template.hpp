#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace tollen::shell {

// One value of a start-script template: the placeholder as it stands in the script ("@KEY@") and the
// value that replaces it.
using ScriptValue = std::pair<std::string_view, nlohmann::json>;

// `script` with every placeholder replaced by the JSON text of its value, so that a value reaches the page
// as a literal and never as code. One pass: a placeholder inside a filled-in value stays as it is.
[[nodiscard]] std::string fill_script_template(std::string_view script,
                                               std::initializer_list<ScriptValue> values);

}  // namespace tollen::shell
