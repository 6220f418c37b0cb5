#include "context/label_pattern.hpp"

#include <gtest/gtest.h>

namespace tollen::context {
namespace {

TEST(LabelPattern, MatchesWithWildcardsAndExactCase) {
    struct Case {
        const char* pattern;
        const char* label;
        bool matches;
    };
    const Case cases[] = {
        {"main", "main", true},
        {"main", "Main", false},
        {"main", "main2", false},
        {"main", "mai", false},
        {"main", "", false},
        {"main", " main", false},
        {"*", "", true},
        {"*", "anything at all", true},
        {"main*", "main", true},
        {"main*", "main-2", true},
        {"*-view", "editor-view", true},
        {"*-view", "editor-view2", false},
        {"m?in", "main", true},
        {"m?in", "min", false},
        {"?", "窗", true},  // one character, not one byte
        {"??", "窗", false},
        {"w[0-9]", "w7", true},
        {"w[0-9]", "wx", false},
        {"w[!0-9]", "wx", true},
        {"w[^0-9]", "w7", false},
        {"w[]]", "w]", true},
        {"a\\*b", "a*b", true},
        {"a\\*b", "axb", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"**a", "bbba", true},
    };
    for (const Case& c : cases) {
        const auto pattern = LabelPattern::compile(c.pattern);
        ASSERT_TRUE(pattern.has_value()) << c.pattern;
        EXPECT_EQ(pattern->matches(c.label), c.matches) << c.pattern << " vs " << c.label;
    }
}

TEST(LabelPattern, RefusesMalformedPatterns) {
    for (const char* text : {"[main", "main\\", "w[z-a]", "w[a-", "[]"}) {
        const auto pattern = LabelPattern::compile(text);
        EXPECT_FALSE(pattern.has_value()) << text;
        if (!pattern) {
            EXPECT_EQ(pattern.error().pattern, text);
        }
    }
}

TEST(LabelPattern, InvalidUtf8MatchesOnlyItself) {
    const auto pattern = LabelPattern::compile("a\xff?");
    ASSERT_TRUE(pattern.has_value());
    EXPECT_TRUE(
        pattern->matches("a\xff"
                         "b"));
    EXPECT_FALSE(
        pattern->matches("a\xfe"
                         "b"));
    EXPECT_FALSE(pattern->matches("ab"));
}

}  // namespace
}  // namespace tollen::context
