/*
 * Implements SipHash with its 128-bit output, templated on the compression and finalization round
 * counts and offered as the 1-3 and 2-4 variants. The message is absorbed as little-endian 64-bit
 * words, each XORed into v3, mixed by the compression rounds and then XORed into v0. A last word
 * carries the leftover bytes and the length, and two finalizations, the second after a tweak of
 * v1, give the two output halves.
 */
#include "assets/format/siphash.hpp"

#include <bit>
#include <cstring>

namespace tollen::assets {
namespace {

struct SipState {
    std::uint64_t v0;
    std::uint64_t v1;
    std::uint64_t v2;
    std::uint64_t v3;

    // One SipRound: two add-rotate-xor chains over (v0, v1) and (v2, v3), crossed over halfway,
    // with v0 and v2 rotated by 32 at the end.
    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    template <int Rounds>
    void rounds() {
        for (int i = 0; i < Rounds; ++i) {
            round();
        }
    }

    [[nodiscard]] std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// memcpy reads unaligned input without undefined behaviour; the swap on big-endian hosts makes the
// hash, and so every generated table, the same on any byte order.
std::uint64_t load_le64(const std::uint8_t* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        word = std::byteswap(word);
    }
    return word;
}

template <int CompressionRounds, int FinalizationRounds>
SipHash128 siphash_128(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1) {
    SipState state{
        .v0 = k0 ^ 0x736f6d6570736575ULL,
        .v1 = k1 ^ 0x646f72616e646f6dULL ^ 0xeeULL,  // 0xee marks the 128-bit output form
        .v2 = k0 ^ 0x6c7967656e657261ULL,
        .v3 = k1 ^ 0x7465646279746573ULL,
    };

    const std::size_t whole_words = data.size() / 8;
    for (std::size_t i = 0; i < whole_words; ++i) {
        const std::uint64_t word = load_le64(data.data() + (i * 8));
        state.v3 ^= word;
        state.rounds<CompressionRounds>();
        state.v0 ^= word;
    }

    // The last word holds the remaining bytes and, in its top byte, the message length mod 256.
    std::uint64_t last = static_cast<std::uint64_t>(data.size() & 0xffU) << 56U;
    // A 13-byte key gives one whole word, then 5 tail bytes in bits 0 to 39 of last with 13 in its
    // top byte.
    const std::size_t tail = data.size() % 8;
    for (std::size_t i = 0; i < tail; ++i) {
        last |= static_cast<std::uint64_t>(data[(whole_words * 8) + i]) << (8U * i);
    }
    state.v3 ^= last;
    state.rounds<CompressionRounds>();
    state.v0 ^= last;

    // The 0xee here and the 0xdd into v1 below separate the two finalizations, so h2 comes from a
    // different state than h1.
    state.v2 ^= 0xeeULL;
    state.rounds<FinalizationRounds>();
    const std::uint64_t h1 = state.fold();
    state.v1 ^= 0xddULL;
    state.rounds<FinalizationRounds>();
    return {.h1 = h1, .h2 = state.fold()};
}

}  // namespace

SipHash128 siphash13_128(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1) {
    return siphash_128<1, 3>(data, k0, k1);
}

SipHash128 siphash24_128(std::span<const std::uint8_t> data, std::uint64_t k0, std::uint64_t k1) {
    return siphash_128<2, 4>(data, k0, k1);
}

}  // namespace tollen::assets
