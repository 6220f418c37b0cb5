#pragma once

// Test support: a request body handed out in pieces, as a transport hands a body out a part at a time.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <random>
#include <span>

#include "shell/bridge/stream_body.hpp"

namespace tollen::test {

// A source of `body` whose every reader hands it out from its start in pieces of `most` bytes, or, with a
// `seed`, of 1 to `most` bytes, their sizes drawn from the seed (the same sizes for each reader).
inline shell::BodySource body_in_pieces(std::span<const std::uint8_t> body, std::size_t most,
                                        std::optional<std::uint32_t> seed = std::nullopt) {
    auto held = std::make_shared<const shell::Bytes>(body.begin(), body.end());
    return [held, most, seed]() -> shell::BodyReader {
        return [held, most, seed, random = std::minstd_rand(seed.value_or(1)), at = std::size_t{0}](
                   std::span<std::uint8_t> into) mutable -> std::expected<std::size_t, shell::BodyFailure> {
            const std::size_t piece =
                seed ? std::uniform_int_distribution<std::size_t>(1, std::max<std::size_t>(most, 1))(random)
                     : most;
            const std::size_t count = std::min({into.size(), held->size() - at, piece});
            std::copy_n(held->begin() + static_cast<std::ptrdiff_t>(at), count, into.begin());
            at += count;
            return count;
        };
    };
}

}  // namespace tollen::test
