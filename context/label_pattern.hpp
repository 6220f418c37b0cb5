#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tollen::context {

struct PatternError {
    std::string pattern;
    std::string reason;
};

// A compiled wildcard pattern for window and web-view labels (and page addresses of remote grants).
// "*" matches any run of characters, "?" one character, "[...]" one character of a set ("[!...]" or
// "[^...]" one outside it, "a-z" a range), and "\" takes the next character literally. Letters compare
// with their exact case; characters are UTF-8 code points (an invalid byte stands for itself).
// Separate from the file scope's WildcardPattern: labels have no path names, so "*" crosses "/", "\" escapes.
class LabelPattern {
public:
    [[nodiscard]] static std::expected<LabelPattern, PatternError> compile(std::string_view text);

    [[nodiscard]] bool matches(std::string_view label) const;
    [[nodiscard]] const std::string& text() const { return text_; }

    bool operator==(const LabelPattern& other) const { return text_ == other.text_; }

    struct Range {
        std::uint32_t first;
        std::uint32_t last;
    };
    struct Token {
        enum class Kind : std::uint8_t { Literal, AnyOne, AnyRun, Set };
        Kind kind = Kind::Literal;
        std::uint32_t literal = 0;
        bool negated = false;
        std::vector<Range> ranges = {};
    };

private:
    LabelPattern(std::string text, std::vector<Token> tokens)
        : text_(std::move(text)), tokens_(std::move(tokens)) {}

    std::string text_;
    std::vector<Token> tokens_;
};

}  // namespace tollen::context
