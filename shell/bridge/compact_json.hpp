#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace tollen::shell::bridge {

// Why JSON text made no value.
enum class JsonFailure {
    Invalid,    // not JSON, or nested deeper than allowed
    TooCostly,  // it would take more memory than json_cost_limit allows
};

// What parsing JSON text may take from the heap at any moment, the value it makes and the parser's own
// buffers together: twice the text read so far, and json_cost_allowance more, so that a small text always
// passes. Text that would take more is given up as soon as it would, before the block that passes the
// limit is taken. A list of numbers from 0 to 255 (two to four characters of text per byte, one byte
// held, where the call says it holds bytes) stays well within it; a list of empty objects (three characters
// for a map and its place, some eighty bytes) or of numbers above 255 does not, and neither does a single
// token far longer than the allowance, which the parser holds three to six times over while it reads it.
inline constexpr std::size_t json_cost_allowance = std::size_t{1024} * 1024;
[[nodiscard]] constexpr std::size_t json_cost_limit(std::size_t text_size) {
    return 2 * text_size + json_cost_allowance;
}
// The error for JSON arguments that pass that limit; it names the limit.
[[nodiscard]] std::string json_too_costly_error();

// Where a call says its bytes are, sent as a list of numbers: the list that is the whole value, or the
// list at one key of the top-level object. A call says so by its kind (a channel message whose payload
// kind is "bytes") or by its command (one whose arguments are a file's bytes); the values never decide,
// so that a list of small numbers anywhere else stays a list.
struct ByteListPlace {
    enum class Kind {
        Nowhere,
        WholeValue,
        AtKey,
    };
    Kind kind = Kind::Nowhere;
    std::string_view key;  // for AtKey

    [[nodiscard]] static constexpr ByteListPlace whole_value() { return {Kind::WholeValue, {}}; }
    [[nodiscard]] static constexpr ByteListPlace at_key(std::string_view name) { return {Kind::AtKey, name}; }
};

// Parses JSON text the way call arguments are parsed: the list at `bytes`, when all its elements are
// integers from 0 to 255, becomes a JSON binary value, one byte per element, instead of a JSON value per
// element (16 bytes and more each), so a byte array sent as a list of numbers costs about its own size.
// Fails as Invalid for text that is not JSON or nests deeper than `max_depth` arrays and objects, as
// TooCostly for text that passes json_cost_limit.
[[nodiscard]] std::expected<nlohmann::json, JsonFailure> parse_compact_json(std::string_view text,
                                                                            std::size_t max_depth,
                                                                            ByteListPlace bytes = {});

// Hands out JSON text piece by piece: each call answers the next piece, an empty one at the end.
using TextPieces = std::function<std::string_view()>;

// The same for text that arrives in pieces: the text is never held whole, only the value it makes. How
// the text is cut into pieces changes nothing in the outcome.
[[nodiscard]] std::expected<nlohmann::json, JsonFailure> parse_compact_json(const TextPieces& pieces,
                                                                            std::size_t max_depth,
                                                                            ByteListPlace bytes = {});

// The string value of `name` in the top-level object of JSON text, found without building the value (so
// a large text costs no memory to look at). None when the text is not JSON, the top level is no object,
// the name is missing, names no string, or appears more than once.
[[nodiscard]] std::optional<std::string> top_level_string(std::string_view text, std::string_view name);

}  // namespace tollen::shell::bridge
