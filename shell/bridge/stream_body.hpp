#pragma once

// Reading a bridge call's body from the transport within the bridge's limit, with no copy of it beyond
// what the call needs: raw bytes go straight into the call's buffer, JSON text straight into the value
// it makes.

#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>

#include "shell/commands/command.hpp"

namespace tollen::shell {

// Why a request's body could not be read.
enum class BodyFailure { TooLarge, Unreadable };

// Reads the next part of the body of the request being handled into the start of `into`; answers how
// many bytes it put there, 0 at the end of the body.
using BodyReader = std::function<std::expected<std::size_t, BodyFailure>(std::span<std::uint8_t> into)>;

// The whole body as bytes, at most `limit` of them: a longer body fails as TooLarge once the limit is
// passed, without reading on. `expected_size` (what the caller said it sends, at most `limit`) is taken
// in one allocation up front, so a body of that size is read into its buffer without growing it.
[[nodiscard]] std::expected<Bytes, BodyFailure> read_body_bytes(const BodyReader& read, std::size_t limit,
                                                                std::size_t expected_size = 0);

// The body as JSON arguments, parsed while it is read (parse_compact_json): the text itself is never
// held whole. An empty body is an empty object; text that is not JSON (or nests deeper than
// `max_depth`) gives none. A body of more than `limit` bytes fails as TooLarge.
[[nodiscard]] std::expected<std::optional<nlohmann::json>, BodyFailure> parse_body_json(
    const BodyReader& read, std::size_t limit, std::size_t max_depth);

// A reader of `stream` (none: an empty body).
[[nodiscard]] BodyReader body_reader_of(GInputStream* stream);

}  // namespace tollen::shell
