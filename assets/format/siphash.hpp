#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace tollen::assets {

// The two 64-bit halves of SipHash's 128-bit output, in output order.
struct SipHash128 {
    std::uint64_t h1 = 0;
    std::uint64_t h2 = 0;

    friend bool operator==(const SipHash128&, const SipHash128&) = default;
};

// SipHash-1-3 in its 128-bit output form, keyed by the little-endian key words (k0, k1). This variant
// keys the asset table's perfect hash.
[[nodiscard]] SipHash128 siphash13_128(std::span<const std::uint8_t> data, std::uint64_t k0,
                                       std::uint64_t k1);

// SipHash-2-4 in its 128-bit output form: the same construction with the reference round counts, kept so
// that the shared rounds can be checked against the published reference vectors.
[[nodiscard]] SipHash128 siphash24_128(std::span<const std::uint8_t> data, std::uint64_t k0,
                                       std::uint64_t k1);

[[nodiscard]] inline std::span<const std::uint8_t> text_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace tollen::assets
