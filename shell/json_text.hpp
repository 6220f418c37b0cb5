#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace tollen::shell {

// The compact JSON text of `value`, for replies to the page, start-script values and messages. Never
// throws: bytes that are not UTF-8 become U+FFFD. JSON text is also a valid JavaScript literal.
[[nodiscard]] inline std::string json_text(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace tollen::shell
