#pragma once

// Reading a bridge call's body from the transport within the bridge's limit, with no copy of it beyond
// what the call needs: the body is counted first without being kept, so that a body over the limit costs
// nothing to refuse, then raw bytes go straight into a buffer of the counted size and JSON text straight
// into the value it makes.

#include <gio/gio.h>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <nlohmann/json.hpp>
#include <span>

#include "shell/bridge/compact_json.hpp"
#include "shell/commands/command.hpp"

namespace tollen::shell {

// Why a request's body gave no call arguments.
enum class BodyFailure {
    TooLarge,    // longer than the limit
    Unreadable,  // the transport failed to hand it out
    NotJson,     // JSON arguments that are not JSON (or nest too deep)
    TooCostly,   // JSON arguments that would take more memory than bridge::json_cost_limit allows
};

// Reads the next part of the body of the request being handled into the start of `into`; answers how
// many bytes it put there, 0 at the end of the body.
using BodyReader = std::function<std::expected<std::size_t, BodyFailure>(std::span<std::uint8_t> into)>;

// A request's body as the transport holds it: each call opens a reader at the body's start.
using BodySource = std::function<BodyReader()>;

// Reads on through `read` to the end of the body without keeping it and answers the body's size: the
// `counted` bytes read before through the same reader and those that follow. Stops one byte past
// `limit`, answering a size over it.
[[nodiscard]] std::expected<std::size_t, BodyFailure> count_body(const BodyReader& read, std::size_t limit,
                                                                 std::size_t counted = 0);

// The whole body as bytes, at most `limit` of them: a longer body fails as TooLarge once the limit is
// passed, without reading on. `size` (what counting the body found, at most `limit`) is taken in one
// allocation up front; should more bytes come, the buffer grows as they arrive.
[[nodiscard]] std::expected<Bytes, BodyFailure> read_body_bytes(const BodyReader& read, std::size_t limit,
                                                                std::size_t size);

// The body as JSON arguments, parsed while it is read (bridge::parse_compact_json): the text itself is
// never held whole. An empty body is an empty object. Fails as NotJson for text that is not JSON (or
// nests deeper than `max_depth`), as TooCostly for text that passes bridge::json_cost_limit, as TooLarge
// for a body of more than `limit` bytes. A list at `bytes` becomes bytes (see bridge::ByteListPlace).
[[nodiscard]] std::expected<nlohmann::json, BodyFailure> parse_body_json(const BodyReader& read,
                                                                         std::size_t limit,
                                                                         std::size_t max_depth,
                                                                         bridge::ByteListPlace bytes = {});

// A reader of `stream` (none: an empty body).
[[nodiscard]] BodyReader body_reader_of(GInputStream* stream);

// A source of a body held in memory, whose readers hand it out in one piece per read as far as the
// room given allows.
[[nodiscard]] BodySource body_source_of(Bytes body);

}  // namespace tollen::shell
