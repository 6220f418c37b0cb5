/*
 * Reads a request body through a BodyReader in three ways. count_body reads and discards it to
 * learn its size, read_body_bytes keeps it in a vector, and parse_body_json feeds fixed pieces to
 * the streaming JSON parser. Each one stops once the body has passed the limit. body_reader_of and
 * body_source_of make readers over a GIO stream or over bytes held in memory; each reader from a
 * source starts at the body's start, so a body can be counted and then read again.
 */
#include "shell/bridge/stream_body.hpp"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "shell/bridge/compact_json.hpp"

namespace tollen::shell {
namespace {

// Size of each read; count_body and parse_body_json each keep one buffer of this size on the
// stack.
constexpr std::size_t piece_size = std::size_t{64} * 1024;

}  // namespace

std::expected<std::size_t, BodyFailure> count_body(const BodyReader& read, std::size_t limit,
                                                   std::size_t counted) {
    std::array<std::uint8_t, piece_size> piece{};
    // The loop stops once a read pushes the count past the limit. Example: with limit 10 and
    // counted 10 the room is 1; one byte arriving makes 11, which ends the loop with a size over
    // the limit.
    while (counted <= limit) {
        // Never more room than one byte past the limit: that byte tells a longer body.
        const auto room = std::min(piece.size(), limit + 1 - counted);
        const auto count = read(std::span(piece).first(room));
        if (!count) {
            return std::unexpected(count.error());
        }
        if (*count == 0) {
            break;
        }
        counted += *count;
    }
    return counted;
}

std::expected<Bytes, BodyFailure> read_body_bytes(const BodyReader& read, std::size_t limit,
                                                  std::size_t size) {
    Bytes body;
    // One byte more than the size: the read that finds the end needs room to look.
    body.reserve(std::min(size, limit) + 1);
    while (true) {
        if (body.size() == body.capacity()) {
            // Room for one more piece, or, past the counted size, for the growth a vector makes.
            body.reserve(std::max(body.size() + piece_size, body.size() + body.size() / 2));
        }
        const std::size_t filled = body.size();
        // Never more room than one byte past the limit: that byte tells a longer body.
        const std::size_t room = std::min(body.capacity() - filled, limit + 1 - filled);
        // The vector is resized to expose the room to the reader, then cut back to what the read
        // actually filled.
        body.resize(filled + room);
        const auto count = read(std::span(body).subspan(filled, room));
        if (!count) {
            return std::unexpected(count.error());
        }
        body.resize(filled + *count);
        if (body.size() > limit) {
            return std::unexpected(BodyFailure::TooLarge);
        }
        if (*count == 0) {
            return body;
        }
    }
}

std::expected<nlohmann::json, BodyFailure> parse_body_json(const BodyReader& read, std::size_t limit,
                                                           std::size_t max_depth,
                                                           bridge::ByteListPlace bytes) {
    std::array<std::uint8_t, piece_size> piece{};
    std::size_t total = 0;
    std::optional<BodyFailure> failure;
    // The parser pulls pieces through this lambda. On a read failure or an overlong body it
    // records the failure and returns an empty piece, which the parser takes as the end, so the
    // recorded failure wins over whatever the parser concluded.
    const bridge::TextPieces pieces = [&]() -> std::string_view {
        if (failure) {
            return {};
        }
        const auto count = read(piece);
        if (!count) {
            failure = count.error();
            return {};
        }
        total += *count;
        if (total > limit) {
            failure = BodyFailure::TooLarge;
            return {};
        }
        return {reinterpret_cast<const char*>(piece.data()), *count};
    };
    auto parsed = bridge::parse_compact_json(pieces, max_depth, bytes);
    if (failure) {
        return std::unexpected(*failure);
    }
    // Checked after the read failure and before the parse result: an empty body gives an empty
    // object, whatever the parser made of no text.
    if (total == 0) {
        return nlohmann::json::object();
    }
    if (!parsed) {
        return std::unexpected(parsed.error() == bridge::JsonFailure::TooCostly ? BodyFailure::TooCostly
                                                                                : BodyFailure::NotJson);
    }
    return std::move(*parsed);
}

BodyReader body_reader_of(GInputStream* stream) {
    return [stream](std::span<std::uint8_t> into) -> std::expected<std::size_t, BodyFailure> {
        // A null stream or no room reads as 0, which is the end of the body.
        if (stream == nullptr || into.empty()) {
            return 0;
        }
        const gssize count = g_input_stream_read(stream, into.data(), into.size(), nullptr, nullptr);
        if (count < 0) {
            return std::unexpected(BodyFailure::Unreadable);
        }
        return static_cast<std::size_t>(count);
    };
}

BodySource body_source_of(Bytes body) {
    // Every reader the source makes shares the held bytes and keeps its own position, which starts
    // at 0.
    return [held = std::make_shared<const Bytes>(std::move(body))]() -> BodyReader {
        return [held, at = std::size_t{0}](
                   std::span<std::uint8_t> into) mutable -> std::expected<std::size_t, BodyFailure> {
            const std::size_t count = std::min(into.size(), held->size() - at);
            std::copy_n(held->begin() + static_cast<std::ptrdiff_t>(at), count, into.begin());
            at += count;
            return count;
        };
    };
}

}  // namespace tollen::shell
