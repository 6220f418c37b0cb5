#pragma once

#include <gio/gio.h>

#include <cstddef>
#include <expected>

#include "shell/bridge/bridge_endpoint.hpp"

namespace tollen::shell {

// Reads a request body from `stream` (none: an empty body), at most `limit` bytes: a longer body fails as
// TooLarge once the limit is passed, without reading on. A stream that can tell its size is read into one
// allocation of that size, so the body's peak is its own size.
[[nodiscard]] std::expected<Bytes, BridgeEndpoint::BodyFailure> read_stream_bounded(GInputStream* stream,
                                                                                    std::size_t limit);

}  // namespace tollen::shell
