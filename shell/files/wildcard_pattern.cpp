/*
 * Compiles a glob into tokens one name at a time, splitting on "/" or "\\", and matches whole
 * paths against those tokens. "*", "?" and sets never cross a separator. A "**" standing as a
 * whole name becomes AnyNames (zero or more names with their separators), or AnyRest when it is
 * the last name. Matcher runs a recursive search that remembers failed (token, position) pairs, so
 * no pair is explored twice. escape_wildcards wraps each special character in a one-character set,
 * so the escaped text matches that text literally.
 */
#include "shell/files/wildcard_pattern.hpp"

#include <optional>

namespace tollen::shell {
namespace {

using Token = WildcardPattern::Token;
using Kind = Token::Kind;

Token token_of(Kind kind, char literal = 0) {
    Token token;
    token.kind = kind;
    token.literal = literal;
    return token;
}

bool is_separator(char c) {
    return c == '/' || c == '\\';
}

// Lowers ASCII letters only; every other byte, UTF-8 included, compares unchanged.
char fold(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool in_set(const Token& token, char c, bool fold_case) {
    const auto inside = [&token](char x) {
        for (const auto& [low, high] : token.ranges) {
            if (x >= low && x <= high) {
                return true;
            }
        }
        return false;
    };
    // With folding, both case forms of c are tried, so [a-c] takes "B" and [A-C] takes "b".
    bool found = inside(c);
    if (!found && fold_case) {
        const char lower = fold(c);
        const char upper = lower >= 'a' && lower <= 'z' ? static_cast<char>(lower - 'a' + 'A') : lower;
        found = inside(lower) || inside(upper);
    }
    // Negation is applied only after both forms have been tried, so with folding [!a] refuses "A"
    // as well.
    return found != token.negated;
}

// Parses "[...]" starting at `at` (the "["); returns the position after the closing "]" or none.
std::optional<std::size_t> parse_set(std::string_view pattern, std::size_t at, Token& token) {
    token.kind = Kind::Set;
    std::size_t i = at + 1;
    if (i < pattern.size() && pattern[i] == '!') {
        token.negated = true;
        ++i;
    }
    const std::size_t first = i;
    // A "]" right after "[" or "[!" is a member rather than the end of the set, so "[]]" holds
    // "]".
    while (i < pattern.size() && (pattern[i] != ']' || i == first)) {
        const char low = pattern[i];
        // A "-" forms a range only when something other than "]" follows it, so "[a-]" holds "a"
        // and "-".
        if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
            token.ranges.emplace_back(low, pattern[i + 2]);
            i += 3;
        } else {
            token.ranges.emplace_back(low, low);
            ++i;
        }
    }
    if (i >= pattern.size()) {
        return std::nullopt;
    }
    return i + 1;
}

class Matcher {
public:
    Matcher(const std::vector<Token>& tokens, std::string_view path, bool fold_case)
        : tokens_(tokens),
          path_(path),
          fold_case_(fold_case),
          failed_((tokens.size() + 1) * (path.size() + 1), false) {}

    // Only failures are recorded, because a success returns straight up the recursion. There is
    // one slot per token index and path position, each running from 0 to its size inclusive.
    bool match(std::size_t ti, std::size_t si) {
        const std::size_t slot = ti * (path_.size() + 1) + si;
        if (failed_[slot]) {
            return false;
        }
        const bool matched = step(ti, si);
        if (!matched) {
            failed_[slot] = true;
        }
        return matched;
    }

private:
    bool step(std::size_t ti, std::size_t si) {
        if (ti == tokens_.size()) {
            return si == path_.size();
        }
        const Token& token = tokens_[ti];
        const bool more = si < path_.size();
        switch (token.kind) {
            case Kind::Literal:
                return more &&
                       (fold_case_ ? fold(path_[si]) == fold(token.literal) : path_[si] == token.literal) &&
                       match(ti + 1, si + 1);
            case Kind::Separator:
                return more && is_separator(path_[si]) && match(ti + 1, si + 1);
            case Kind::AnyChar:
                return more && !is_separator(path_[si]) && match(ti + 1, si + 1);
            case Kind::Set:
                return more && !is_separator(path_[si]) && in_set(token, path_[si], fold_case_) &&
                       match(ti + 1, si + 1);
            case Kind::AnyRun:
                // Tries each end from si onward and stops at the first separator, so "*" may match
                // an empty run but never takes a separator.
                for (std::size_t end = si;; ++end) {
                    if (match(ti + 1, end)) {
                        return true;
                    }
                    if (end == path_.size() || is_separator(path_[end])) {
                        return false;
                    }
                }
            case Kind::AnyNames:
                if (match(ti + 1, si)) {
                    return true;
                }
                for (std::size_t at = si; at < path_.size(); ++at) {
                    if (is_separator(path_[at]) && at > si && match(ti + 1, at + 1)) {
                        return true;
                    }
                }
                return false;
            case Kind::AnyRest:
                return true;
        }
        return false;
    }

    const std::vector<Token>& tokens_;
    std::string_view path_;
    bool fold_case_;
    std::vector<bool> failed_;
};

}  // namespace

std::expected<WildcardPattern, std::string> WildcardPattern::compile(std::string_view pattern) {
    WildcardPattern compiled;
    compiled.text_ = std::string(pattern);
    std::size_t name_start = 0;
    // Using "<=" lets a trailing separator yield an empty last name: "a/" compiles to Literal a
    // and Separator, and so matches only "a/".
    while (name_start <= pattern.size()) {
        std::size_t name_end = name_start;
        while (name_end < pattern.size() && !is_separator(pattern[name_end])) {
            ++name_end;
        }
        const std::string_view name = pattern.substr(name_start, name_end - name_start);
        const bool last = name_end >= pattern.size();
        if (name == "**") {
            compiled.tokens_.push_back(token_of(last ? Kind::AnyRest : Kind::AnyNames));
            // AnyNames takes its following separator itself.
        } else {
            // A "**" inside a longer name, such as "a**", is an error rather than two AnyRuns.
            if (name.find("**") != std::string_view::npos) {
                return std::unexpected("\"**\" must stand as a whole name in pattern " +
                                       std::string(pattern));
            }
            for (std::size_t i = 0; i < name.size();) {
                const char c = name[i];
                if (c == '*') {
                    compiled.tokens_.push_back(token_of(Kind::AnyRun));
                    ++i;
                } else if (c == '?') {
                    compiled.tokens_.push_back(token_of(Kind::AnyChar));
                    ++i;
                } else if (c == '[') {
                    Token set;
                    // The set is parsed within the current name only, so "[a/b]" is reported as
                    // unclosed.
                    const auto after = parse_set(name, i, set);
                    if (!after) {
                        return std::unexpected("unclosed \"[\" in pattern " + std::string(pattern));
                    }
                    compiled.tokens_.push_back(std::move(set));
                    i = *after;
                } else {
                    compiled.tokens_.push_back(token_of(Kind::Literal, c));
                    ++i;
                }
            }
            if (!last) {
                compiled.tokens_.push_back(token_of(Kind::Separator));
            }
        }
        if (last) {
            break;
        }
        name_start = name_end + 1;
    }
    return compiled;
}

bool WildcardPattern::matches(std::string_view path, Options options) const {
    // Each call builds a fresh Matcher with its own failure table, so no matching state is kept in
    // the pattern.
    return Matcher(tokens_, path, options.fold_ascii_case).match(0, 0);
}

std::string escape_wildcards(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '*':
            case '?':
            case '[':
            case ']':
                escaped += '[';
                escaped += c;
                escaped += ']';
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace tollen::shell
