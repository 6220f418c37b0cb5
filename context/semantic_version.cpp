/*
 * Parses semantic version text of the form "major.minor.patch[-pre-release][+build]" into a
 * SemanticVersion, or reports a VersionError holding the input and a reason. The labels are split
 * off first, then the three numbers are parsed, then each label is checked. Each helper returns a
 * reason string on failure and nullptr on success.
 */
#include "context/semantic_version.hpp"

#include <algorithm>
#include <limits>

namespace tollen::context {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_identifier_char(char c) {
    return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// An empty text counts as all digits, which is why parse_number checks for empty text first.
bool all_digits(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return is_digit(c); });
}

// A numeric part: digits only, no leading zero unless it is "0", within 64 bits.
const char* parse_number(std::string_view text, std::uint64_t& out) {
    if (text.empty()) {
        return "empty version number";
    }
    if (!all_digits(text)) {
        return "version number with a character that is not a digit";
    }
    // "0" is accepted, but "01" is rejected.
    if (text.size() > 1 && text.front() == '0') {
        return "version number with a leading zero";
    }
    std::uint64_t value = 0;
    for (char c : text) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Stops before value * 10 + digit would wrap: "18446744073709551615" fits exactly, while
        // "18446744073709551616" fails on its last digit.
        if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) {
            return "version number too large";
        }
        value = value * 10 + digit;
    }
    out = value;
    return nullptr;
}

// Dot-separated identifiers; numeric ones in a pre-release label may not have leading zeros.
const char* check_identifiers(std::string_view label, bool pre_release) {
    if (label.empty()) {
        return pre_release ? "empty pre-release label" : "empty build label";
    }
    std::size_t start = 0;
    while (true) {
        const auto dot = label.find('.', start);
        const std::string_view identifier =
            label.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (identifier.empty()) {
            return "empty identifier in a label";
        }
        for (char c : identifier) {
            if (!is_identifier_char(c)) {
                return "character outside [0-9A-Za-z-] in a label";
            }
        }
        // Only pre-release labels reject "01"; a build label such as "001" passes.
        if (pre_release && identifier.size() > 1 && identifier.front() == '0' && all_digits(identifier)) {
            return "numeric pre-release identifier with a leading zero";
        }
        if (dot == std::string_view::npos) {
            return nullptr;
        }
        start = dot + 1;
    }
}

}  // namespace

std::expected<SemanticVersion, VersionError> parse_semantic_version(std::string_view text) {
    auto fail = [&](const char* reason) {
        return std::unexpected(VersionError{.text = std::string(text), .reason = reason});
    };
    std::string_view core = text;
    std::string_view build;
    std::string_view pre_release;
    bool has_build = false;
    bool has_pre_release = false;
    // The "+" split comes first, so a "-" inside the build label stays there: "1.0.0+x-y" has
    // build "x-y" and no pre-release.
    if (const auto plus = core.find('+'); plus != std::string_view::npos) {
        build = core.substr(plus + 1);
        core = core.substr(0, plus);
        has_build = true;
    }
    // The first "-" in the remaining part starts the pre-release, so "1.0.0-alpha-2" has
    // pre-release "alpha-2".
    if (const auto minus = core.find('-'); minus != std::string_view::npos) {
        pre_release = core.substr(minus + 1);
        core = core.substr(0, minus);
        has_pre_release = true;
    }

    SemanticVersion version;
    std::uint64_t* const parts[] = {&version.major, &version.minor, &version.patch};
    std::size_t start = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto dot = core.find('.', start);
        const bool last = i == 2;
        // "1.2" fails here, and "1..3" reaches parse_number with an empty middle part and fails as
        // an empty version number.
        if (!last && dot == std::string_view::npos) {
            return fail("fewer than three version numbers");
        }
        if (last && dot != std::string_view::npos) {
            return fail("more than three version numbers");
        }
        const std::string_view number = core.substr(start, last ? std::string_view::npos : dot - start);
        if (const char* error = parse_number(number, *parts[i])) {
            return fail(error);
        }
        start = dot + 1;
    }
    // A trailing "-" with nothing after it gives an empty label, which check_identifiers rejects.
    if (has_pre_release) {
        if (const char* error = check_identifiers(pre_release, true)) {
            return fail(error);
        }
        version.pre_release = std::string(pre_release);
    }
    if (has_build) {
        if (const char* error = check_identifiers(build, false)) {
            return fail(error);
        }
        version.build = std::string(build);
    }
    return version;
}

}  // namespace tollen::context
