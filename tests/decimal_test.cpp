/*
 * Checks that `parse_decimal` accepts only plain ASCII decimal digits, ignores leading zeros, and
 * rejects any value the target type cannot hold.
 */
#include "support/decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace tollen::support {
namespace {

TEST(ParseDecimal, TakesDigitsOnlyAndValuesThatFit) {
    // Leading zeros do not count toward overflow: 32 digits still give the 32-bit maximum, while
    // 4294967296 is one past it.
    const std::pair<std::string_view, std::optional<std::uint32_t>> cases[] = {
        {"0", 0U},
        {"007", 7U},
        {"4294967295", 4294967295U},
        {"4294967296", std::nullopt},
        {"00000000000000000000004294967295", 4294967295U},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"1.0", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"１", std::nullopt},  // a full-width digit
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parse_decimal<std::uint32_t>(text), expected);
    }
    EXPECT_EQ(parse_decimal<std::uint64_t>("18446744073709551615"), UINT64_MAX);
    EXPECT_EQ(parse_decimal<std::uint64_t>("18446744073709551616"), std::nullopt);
    // The limit follows the template type: 256 is one past the 8-bit maximum.
    EXPECT_EQ(parse_decimal<std::uint8_t>("256"), std::nullopt);
    // A view that ends before the digits that follow it in memory.
    EXPECT_EQ(parse_decimal<std::uint32_t>(std::string_view("12345").substr(0, 2)), 12U);
}

}  // namespace
}  // namespace tollen::support
