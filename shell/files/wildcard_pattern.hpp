#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace tollen::shell {

// A path wildcard pattern: "*" any run of characters within one name, "?" one character other than a
// separator, "[abc]" / "[a-z]" / "[!abc]" one character of (not of) a set, "**" standing as a whole name
// any number of names. "/" and "\" are the same separator, in the pattern and in the path; a name that
// begins with a dot needs no literal dot. Wildcard characters are matched literally when escaped as
// "[*]", "[?]", "[[]" and "[]]".
// Separate from the access table's LabelPattern: paths match name by name and "\" separates, never escapes.
class WildcardPattern {
public:
    struct Options {
        bool fold_ascii_case = true;
    };

    // Fails with a message for an unclosed "[" or a "**" that is not a whole name.
    static std::expected<WildcardPattern, std::string> compile(std::string_view pattern);

    [[nodiscard]] bool matches(std::string_view path, Options options) const;
    [[nodiscard]] bool matches(std::string_view path) const { return matches(path, Options{}); }
    [[nodiscard]] const std::string& text() const { return text_; }

    struct Token;

private:
    std::string text_;
    std::vector<Token> tokens_;
};

struct WildcardPattern::Token {
    // AnyNames: "**" followed by a separator (zero or more whole names, each with its separator);
    // AnyRest: "**" as the last name (everything that follows).
    enum class Kind { Literal, Separator, AnyChar, AnyRun, AnyNames, AnyRest, Set };
    Kind kind = Kind::Literal;
    char literal = 0;
    bool negated = false;
    std::vector<std::pair<char, char>> ranges;  // for Set
};

// `text` with every wildcard character escaped so that the pattern matches only `text` itself.
[[nodiscard]] std::string escape_wildcards(std::string_view text);

}  // namespace tollen::shell
