#pragma once

// A body sent in pieces, one call a piece: the engine copies a call's body on the page's thread, so the
// page sends a large file as pieces of a few MiB, front to back. Whoever gathers them (a write in pieces,
// shell/services/fs_service.hpp; a photo in pieces, src/sent_photos.hpp) takes a piece only where the ones
// before it ended.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tollen::shell {

// What a piece says of itself: the byte of the body it starts at, how many bytes it holds and the body's
// total.
struct PiecePlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
    std::uint64_t total = 0;
};

// Why `piece` may not follow the `received` bytes of a body whose first piece said `total` (for a first
// piece: 0 and its own total): it starts elsewhere, says another total or goes past it. The reason names
// the body as `body` ("write", "photo"); none when the piece follows.
[[nodiscard]] std::optional<std::string> misplaced_piece(std::uint64_t received, std::uint64_t total,
                                                         const PiecePlace& piece, std::string_view body);

}  // namespace tollen::shell
