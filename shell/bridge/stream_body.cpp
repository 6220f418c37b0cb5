#include "shell/bridge/stream_body.hpp"

#include <array>
#include <cstdint>

namespace tollen::shell {
namespace {

// The bytes left in a seekable stream from where it stands, or -1 when it cannot tell.
goffset remaining_size(GInputStream* stream) {
    if (!G_IS_SEEKABLE(stream) || g_seekable_can_seek(G_SEEKABLE(stream)) == FALSE) {
        return -1;
    }
    auto* seekable = G_SEEKABLE(stream);
    const goffset start = g_seekable_tell(seekable);
    if (g_seekable_seek(seekable, 0, G_SEEK_END, nullptr, nullptr) == FALSE) {
        return -1;
    }
    const goffset end = g_seekable_tell(seekable);
    if (g_seekable_seek(seekable, start, G_SEEK_SET, nullptr, nullptr) == FALSE) {
        return -1;
    }
    return end - start;
}

}  // namespace

std::expected<Bytes, BridgeEndpoint::BodyFailure> read_stream_bounded(GInputStream* stream,
                                                                      std::size_t limit) {
    using Failure = BridgeEndpoint::BodyFailure;
    Bytes body;
    if (stream == nullptr) {
        return body;
    }
    if (const goffset size = remaining_size(stream); size >= 0) {
        if (static_cast<std::uint64_t>(size) > limit) {
            return std::unexpected(Failure::TooLarge);
        }
        body.reserve(static_cast<std::size_t>(size));
    }
    std::array<std::uint8_t, 64 * 1024> chunk{};
    while (true) {
        const gssize count = g_input_stream_read(stream, chunk.data(), chunk.size(), nullptr, nullptr);
        if (count < 0) {
            return std::unexpected(Failure::Unreadable);
        }
        if (count == 0) {
            return body;
        }
        if (body.size() + static_cast<std::size_t>(count) > limit) {
            return std::unexpected(Failure::TooLarge);
        }
        body.insert(body.end(), chunk.begin(), chunk.begin() + count);
    }
}

}  // namespace tollen::shell
