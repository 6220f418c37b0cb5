/*
 * Compiles glob-style label patterns into tokens and matches labels against them, one Unicode code
 * point at a time rather than byte by byte. decode turns UTF-8 into code points. compile reads
 * stars, question marks, backslash escapes and bracket sets with optional negation and ranges;
 * every other code point becomes a literal. matches must consume the whole label, going back to
 * the last star when a token fails.
 */
#include "context/label_pattern.hpp"

#include <cstddef>

namespace tollen::context {
namespace {

// Invalid UTF-8 bytes decode to values above the Unicode range, one per byte, so that they match only
// themselves.
constexpr std::uint32_t invalid_byte_base = 0x110000;

class CodePoints {
public:
    explicit CodePoints(std::string_view text) : text_(text) {}

    [[nodiscard]] bool done() const { return at_ >= text_.size(); }

    // Needs !done(). Example: bytes C3 A9 give lead bits 0x03 and follow bits 0x29, and (0x03 <<
    // 6) | 0x29 is 0xE9.
    std::uint32_t next() {
        const auto lead = static_cast<unsigned char>(text_[at_]);
        std::size_t length = 0;
        std::uint32_t value = 0;
        std::uint32_t minimum = 0;
        if (lead < 0x80) {
            ++at_;
            return lead;
        }
        if ((lead & 0xE0) == 0xC0) {
            length = 2, value = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3, value = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4, value = lead & 0x07, minimum = 0x10000;
        } else {
            // A stray continuation byte, or a lead byte of F8 or above, is consumed alone as an
            // invalid byte.
            ++at_;
            return invalid_byte_base + lead;
        }
        // A sequence cut short by the end of the text consumes only its lead byte; the bytes after
        // it are decoded on their own.
        if (at_ + length > text_.size()) {
            ++at_;
            return invalid_byte_base + lead;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto follow = static_cast<unsigned char>(text_[at_ + i]);
            if ((follow & 0xC0) != 0x80) {
                ++at_;
                return invalid_byte_base + lead;
            }
            value = (value << 6) | (follow & 0x3F);
        }
        // Overlong forms, values past 0x10FFFF and surrogates are refused. C0 80 yields 0x80 below
        // the minimum, so it decodes as two invalid values, 0x1100C0 and then 0x110080.
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
            ++at_;
            return invalid_byte_base + lead;
        }
        at_ += length;
        return value;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// Each code point uses at least one byte, so the text's size bounds the count.
std::vector<std::uint32_t> decode(std::string_view text) {
    std::vector<std::uint32_t> out;
    out.reserve(text.size());
    CodePoints points(text);
    while (!points.done()) {
        out.push_back(points.next());
    }
    return out;
}

// AnyRun never matches a single code point; matches handles stars itself. A set matches when
// membership differs from negation.
bool token_matches(const LabelPattern::Token& token, std::uint32_t c) {
    switch (token.kind) {
        case LabelPattern::Token::Kind::Literal:
            return token.literal == c;
        case LabelPattern::Token::Kind::AnyOne:
            return true;
        case LabelPattern::Token::Kind::Set: {
            bool inside = false;
            for (const auto& range : token.ranges) {
                if (c >= range.first && c <= range.last) {
                    inside = true;
                    break;
                }
            }
            return inside != token.negated;
        }
        case LabelPattern::Token::Kind::AnyRun:
            return false;
    }
    return false;
}

}  // namespace

std::expected<LabelPattern, PatternError> LabelPattern::compile(std::string_view text) {
    const std::vector<std::uint32_t> points = decode(text);
    auto fail = [&](const char* reason) {
        return std::unexpected(PatternError{.pattern = std::string(text), .reason = reason});
    };
    std::vector<Token> tokens;
    std::size_t i = 0;
    while (i < points.size()) {
        const std::uint32_t c = points[i];
        if (c == '*') {
            // Runs of stars are one star.
            if (tokens.empty() || tokens.back().kind != Token::Kind::AnyRun) {
                tokens.push_back(Token{.kind = Token::Kind::AnyRun});
            }
            ++i;
        } else if (c == '?') {
            tokens.push_back(Token{.kind = Token::Kind::AnyOne});
            ++i;
        } else if (c == '\\') {
            // An escape turns the next code point into a literal, so "\*" matches only a star.
            if (i + 1 >= points.size()) {
                return fail("dangling escape at the end of the pattern");
            }
            tokens.push_back(Token{.kind = Token::Kind::Literal, .literal = points[i + 1]});
            i += 2;
        } else if (c == '[') {
            Token set{.kind = Token::Kind::Set};
            std::size_t j = i + 1;
            if (j < points.size() && (points[j] == '!' || points[j] == '^')) {
                set.negated = true;
                ++j;
            }
            bool first = true;
            bool closed = false;
            while (j < points.size()) {
                std::uint32_t low = points[j];
                // A ']' directly after the opening bracket or the negation mark is a member:
                // "[]a]" matches ']' or 'a', and "[]" fails as unclosed.
                if (low == ']' && !first) {
                    closed = true;
                    ++j;
                    break;
                }
                first = false;
                if (low == '\\') {
                    if (j + 1 >= points.size()) {
                        return fail("dangling escape inside a character set");
                    }
                    low = points[++j];
                }
                ++j;
                std::uint32_t high = low;
                // A dash forms a range only when something other than ']' follows it, so "[a-]"
                // holds 'a' and '-'.
                if (j + 1 < points.size() && points[j] == '-' && points[j + 1] != ']') {
                    high = points[j + 1];
                    j += 2;
                    if (high == '\\') {
                        if (j >= points.size()) {
                            return fail("dangling escape inside a character set");
                        }
                        high = points[j++];
                    }
                    // "[z-a]" fails here.
                    if (high < low) {
                        return fail("character range out of order");
                    }
                }
                set.ranges.push_back(Range{.first = low, .last = high});
            }
            if (!closed) {
                return fail("unclosed character set");
            }
            tokens.push_back(std::move(set));
            i = j;
        } else {
            tokens.push_back(Token{.kind = Token::Kind::Literal, .literal = c});
            ++i;
        }
    }
    return LabelPattern(std::string(text), std::move(tokens));
}

bool LabelPattern::matches(std::string_view label) const {
    const std::vector<std::uint32_t> points = decode(label);
    // Greedy match with one backtrack point: the last star seen. Linear in practice, quadratic at worst.
    std::size_t p = 0;
    std::size_t s = 0;
    std::size_t star_token = tokens_.size();
    std::size_t star_resume = 0;
    while (s < points.size()) {
        // A star records where to resume: the token after it, and the label position it first
        // stood on.
        if (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) {
            star_token = p++;
            star_resume = s;
        } else if (p < tokens_.size() && token_matches(tokens_[p], points[s])) {
            ++p;
            ++s;
        } else if (star_token != tokens_.size()) {
            p = star_token + 1;
            s = ++star_resume;
        } else {
            // With no star seen, the first mismatch is final.
            return false;
        }
    }
    // Trailing stars match nothing, so an empty label matches only a pattern that is empty or made
    // of stars.
    while (p < tokens_.size() && tokens_[p].kind == Token::Kind::AnyRun) {
        ++p;
    }
    return p == tokens_.size();
}

}  // namespace tollen::context
