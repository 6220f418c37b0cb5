/*
 * Checks parse_semantic_version against tables of valid and invalid strings. Valid ones must parse
 * to exactly the expected major, minor, patch, pre-release and build parts. Invalid ones must fail
 * with an error that echoes the input text and gives a non-empty reason.
 */
#include "context/semantic_version.hpp"

#include <gtest/gtest.h>

namespace tollen::context {
namespace {

TEST(SemanticVersion, ParsesValidVersions) {
    struct Case {
        const char* text;
        SemanticVersion expected;
    };
    // Fields left out of a designated initializer keep their defaults, so "0.0.0" is expected to
    // equal a default SemanticVersion. 18446744073709551615, the largest uint64_t, is the highest
    // major expected to parse.
    const Case cases[] = {
        {"1.0.2", {.major = 1, .minor = 0, .patch = 2}},
        {"0.0.0", {}},
        {"10.20.30", {.major = 10, .minor = 20, .patch = 30}},
        {"1.0.0-alpha", {.major = 1, .pre_release = "alpha"}},
        {"1.0.0-alpha.1", {.major = 1, .pre_release = "alpha.1"}},
        {"1.0.0-0.3.7", {.major = 1, .pre_release = "0.3.7"}},
        {"1.0.0-x-y-z.--", {.major = 1, .pre_release = "x-y-z.--"}},
        {"1.0.0-alpha+001", {.major = 1, .pre_release = "alpha", .build = "001"}},
        {"1.0.0+20130313144700", {.major = 1, .build = "20130313144700"}},
        {"1.0.0-beta+exp.sha.5114f85", {.major = 1, .pre_release = "beta", .build = "exp.sha.5114f85"}},
        {"1.0.0-0A.is.legal", {.major = 1, .pre_release = "0A.is.legal"}},
        {"18446744073709551615.0.0", {.major = 18446744073709551615ull}},
    };
    for (const Case& c : cases) {
        const auto parsed = parse_semantic_version(c.text);
        // The streamed message is built only when the assertion fails, so error() is read only
        // after a failed parse.
        ASSERT_TRUE(parsed.has_value()) << c.text << ": " << parsed.error().reason;
        EXPECT_EQ(*parsed, c.expected) << c.text;
    }
}

TEST(SemanticVersion, RefusesInvalidVersions) {
    // The refused inputs cover leading zeros in a number or a numeric pre-release identifier, and
    // empty identifiers or parts. They also cover a second '+', characters outside letters, digits
    // and '-', surrounding spaces, and 18446744073709551616, one past the uint64_t range.
    const char* cases[] = {
        "",
        "1",
        "1.0",
        "1.0.0.0",
        "01.0.0",
        "1.02.0",
        "1.0.00",
        "v1.0.0",
        " 1.0.0",
        "1.0.0 ",
        "1.0.0-",
        "1.0.0+",
        "1.0.0-a..b",
        "1.0.0-01",
        "1.0.0-a_b",
        "1.0.0+a+b",
        "1.0.0-é",
        "-1.0.0",
        "1.-0.0",
        "1..0",
        "1.0.x",
        "18446744073709551616.0.0",
        "1.0.0-alpha.001",
    };
    for (const char* text : cases) {
        const auto parsed = parse_semantic_version(text);
        EXPECT_FALSE(parsed.has_value()) << '"' << text << '"';
        // The guard keeps error() from being read when an invalid text was accepted.
        if (!parsed) {
            EXPECT_EQ(parsed.error().text, text);
            EXPECT_FALSE(parsed.error().reason.empty());
        }
    }
}

}  // namespace
}  // namespace tollen::context
