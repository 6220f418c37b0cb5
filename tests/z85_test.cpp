/*
 * Checks the Z85 encoder and decoder in shell: a fixed byte sequence and its text in both
 * directions, edge values and rejected input, then round trips of random 16-byte keys. Both
 * functions return an optional that is empty on bad input.
 */
#include "shell/bridge/z85.hpp"

#include <gtest/gtest.h>

#include <random>

namespace tollen {
namespace {

TEST(Z85, EncodesTheReferenceVector) {
    const std::vector<std::uint8_t> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
    EXPECT_EQ(shell::z85_encode(bytes), "HelloWorld");
    EXPECT_EQ(shell::z85_decode("HelloWorld"), bytes);
}

TEST(Z85, EdgeValuesAndBadInput) {
    EXPECT_EQ(shell::z85_encode(std::vector<std::uint8_t>{0, 0, 0, 0}), "00000");
    EXPECT_EQ(shell::z85_encode(std::vector<std::uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}), "%nSc0");
    EXPECT_EQ(shell::z85_encode(std::vector<std::uint8_t>{}), "");
    // Three bytes do not fill a group of four, so encoding gives nothing.
    EXPECT_FALSE(shell::z85_encode(std::vector<std::uint8_t>{1, 2, 3}).has_value());
    EXPECT_FALSE(shell::z85_decode("Hello World").has_value());  // not a multiple of five
    EXPECT_FALSE(shell::z85_decode("Hell\"").has_value());       // not in the alphabet
    EXPECT_FALSE(shell::z85_decode("#####").has_value());        // above 2^32 - 1
}

TEST(Z85, RoundTripsRandomKeys) {
    // The fixed seed makes the 200 rounds the same on every run, so a failure repeats.
    std::mt19937 rng(85);
    for (int round = 0; round < 200; ++round) {
        std::vector<std::uint8_t> bytes(16);
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(rng());
        }
        const auto text = shell::z85_encode(bytes);
        ASSERT_TRUE(text.has_value());
        // Sixteen bytes are four groups of four, each written as five characters: 4 × 5 = 20.
        EXPECT_EQ(text->size(), 20U);
        EXPECT_EQ(shell::z85_decode(*text), bytes);
    }
}

}  // namespace
}  // namespace tollen
