#include "assets/format/siphash.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <string_view>
#include <vector>

namespace tollen::assets {
namespace {

constexpr std::uint64_t reference_k0 = 0x0706050403020100ULL;  // key bytes 00..07, little-endian
constexpr std::uint64_t reference_k1 = 0x0f0e0d0c0b0a0908ULL;  // key bytes 08..0f

std::vector<std::uint8_t> counting_message(std::size_t length) {
    std::vector<std::uint8_t> message(length);
    std::iota(message.begin(), message.end(), std::uint8_t{0});
    return message;
}

std::array<std::uint8_t, 16> tag_bytes(const SipHash128& hash) {
    std::array<std::uint8_t, 16> tag{};
    for (std::size_t i = 0; i < 8; ++i) {
        tag[i] = static_cast<std::uint8_t>(hash.h1 >> (8 * i));
        tag[8 + i] = static_cast<std::uint8_t>(hash.h2 >> (8 * i));
    }
    return tag;
}

struct ReferenceRow {
    std::size_t length;
    std::array<std::uint8_t, 16> tag;
};

// Rows of the published SipHash-2-4 128-bit reference table: key 00..0f, message 00..length-1. They pin
// the rounds, the padding, the 0xee/0xdd markers and the output order shared with SipHash-1-3.
TEST(SipHash, TwoFourMatchesPublishedReferenceVectors) {
    const std::array<ReferenceRow, 7> rows{{
        {0, {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93}},
        {1, {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76, 0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45}},
        {7, {0xa1, 0xf1, 0xeb, 0xbe, 0xd8, 0xdb, 0xc1, 0x53, 0xc0, 0xb8, 0x4a, 0xa6, 0x1f, 0xf0, 0x82, 0x39}},
        {8, {0x3b, 0x62, 0xa9, 0xba, 0x62, 0x58, 0xf5, 0x61, 0x0f, 0x83, 0xe2, 0x64, 0xf3, 0x14, 0x97, 0xb4}},
        {15,
         {0x54, 0x93, 0xe9, 0x99, 0x33, 0xb0, 0xa8, 0x11, 0x7e, 0x08, 0xec, 0x0f, 0x97, 0xcf, 0xc3, 0xd9}},
        {16,
         {0x6e, 0xe2, 0xa4, 0xca, 0x67, 0xb0, 0x54, 0xbb, 0xfd, 0x33, 0x15, 0xbf, 0x85, 0x23, 0x05, 0x77}},
        {63,
         {0x51, 0x50, 0xd1, 0x77, 0x2f, 0x50, 0x83, 0x4a, 0x50, 0x3e, 0x06, 0x9a, 0x97, 0x3f, 0xbd, 0x7c}},
    }};
    for (const ReferenceRow& row : rows) {
        const auto message = counting_message(row.length);
        EXPECT_EQ(tag_bytes(siphash24_128(message, reference_k0, reference_k1)), row.tag) << row.length;
    }
}

struct Expected13 {
    std::size_t length;
    std::uint64_t h1;
    std::uint64_t h2;
};

// SipHash-1-3 has no published 128-bit table. These values come from tests/siphash_vectors.py, an
// independent implementation that first reproduces the 2-4 reference rows above and then changes only
// the round counts.
TEST(SipHash, OneThreeMatchesIndependentImplementation) {
    const std::array<Expected13, 8> rows{{
        {0, 0xbea58827b2bc7ee7ULL, 0x013030dd6adb62fdULL},
        {1, 0xa8edd36004376ffcULL, 0x63f02f2bcc73055eULL},
        {7, 0xc3e0aaf223b98410ULL, 0x77ab4808c82e2fa6ULL},
        {8, 0xb4dae3d5e1fe12aaULL, 0x99c7f935ab164f72ULL},
        {9, 0x9439f32c04b8dd81ULL, 0x427c1394000e72f4ULL},
        {15, 0x6c52bdb205557ec1ULL, 0x09017e1eeccd2129ULL},
        {16, 0xeb8e511557d9a8d0ULL, 0x93179e3df8b013b5ULL},
        {63, 0x6f42fe4ee300584cULL, 0xad6052a70a6b9f07ULL},
    }};
    for (const Expected13& row : rows) {
        const auto message = counting_message(row.length);
        EXPECT_EQ(siphash13_128(message, reference_k0, reference_k1), (SipHash128{row.h1, row.h2}))
            << row.length;
    }
}

struct PathCase {
    std::string_view text;
    std::uint64_t hash_key;
    std::uint64_t h1;
    std::uint64_t h2;
};

// The asset table's form: first key word 0, second the table's hash key, over a path's bytes.
TEST(SipHash, OneThreeOverPathTextWithTableKey) {
    const std::array<PathCase, 3> cases{{
        {"/index.html", 0x0123456789abcdefULL, 0x1f0beca239ce646fULL, 0x50d1a7d8ddc964b6ULL},
        {"", 0x0000000000000000ULL, 0x2134935d61d9b40dULL, 0xb91c5ed031fb3303ULL},
        {"/assets/x.js", 0xffffffffffffffffULL, 0xdf883a3252818e68ULL, 0xbbe892584bdc34c1ULL},
    }};
    for (const PathCase& c : cases) {
        EXPECT_EQ(siphash13_128(text_bytes(c.text), 0, c.hash_key), (SipHash128{c.h1, c.h2})) << c.text;
    }
}

}  // namespace
}  // namespace tollen::assets
