#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tollen::shell::bridge {

// Parses JSON text the way call arguments are parsed: every non-empty array whose elements are all
// integers from 0 to 255 becomes a JSON binary value, one byte per element, instead of a JSON value per
// element (16 bytes and more each), so a byte array sent as a list of numbers costs about its own size.
// None for text that is not JSON or nests deeper than `max_depth` arrays and objects.
[[nodiscard]] std::optional<nlohmann::json> parse_compact_json(std::string_view text, std::size_t max_depth);

// Hands out JSON text piece by piece: each call answers the next piece, an empty one at the end.
using TextPieces = std::function<std::string_view()>;

// The same as parse_compact_json for text that arrives in pieces: the text is never held whole, only the
// value it makes.
[[nodiscard]] std::optional<nlohmann::json> parse_compact_json(const TextPieces& pieces,
                                                               std::size_t max_depth);

// The string value of `name` in the top-level object of JSON text, found without building the value (so
// a large text costs no memory to look at). None when the text is not JSON, the top level is no object,
// the name is missing, names no string, or appears more than once.
[[nodiscard]] std::optional<std::string> top_level_string(std::string_view text, std::string_view name);

}  // namespace tollen::shell::bridge
