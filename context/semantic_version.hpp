#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace tollen::context {

// A Semantic Versioning 2.0.0 version: MAJOR.MINOR.PATCH, an optional pre-release label after "-" and an
// optional build label after "+" (both kept as written, without their leading sign).
struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string pre_release = {};
    std::string build = {};

    bool operator==(const SemanticVersion&) const = default;
};

struct VersionError {
    std::string text;
    std::string reason;
};

// Strict parse of the whole text: numbers without leading zeros that fit 64 bits, dot-separated non-empty
// identifiers of [0-9A-Za-z-], numeric pre-release identifiers without leading zeros; nothing around it.
[[nodiscard]] std::expected<SemanticVersion, VersionError> parse_semantic_version(std::string_view text);

}  // namespace tollen::context
