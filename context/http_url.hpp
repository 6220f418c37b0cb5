#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace tollen::context {

// An absolute http(s) address, split into its parts in the form the web's URL standard serialises them:
// scheme and host in lower case, the scheme's default port left out, an empty path written "/".
struct HttpUrl {
    std::string scheme = {};
    std::string host = {};
    std::optional<std::uint16_t> port = {};
    std::string path = {};
    std::optional<std::string> query = {};
    std::optional<std::string> fragment = {};

    [[nodiscard]] std::string href() const;
    bool operator==(const HttpUrl&) const = default;
};

struct UrlError {
    std::string text;
    std::string reason;
};

// Parses an absolute "http" or "https" address; other schemes, relative references, a missing host,
// white space or control characters, and an out-of-range port are errors.
[[nodiscard]] std::expected<HttpUrl, UrlError> parse_http_url(std::string_view text);

}  // namespace tollen::context
