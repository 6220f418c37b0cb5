#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/format/asset_table.hpp"

namespace tollen::assets {

// What the shell answers for one page request out of the embedded table.
struct ServedAsset {
    std::vector<std::uint8_t> bytes;
    std::string content_type;
};

// Answers a request path from the table: one trailing "/" removed, percent-decoded, the empty path taken
// as "index.html"; then the first of key, key + ".html", key + "/index.html" and "/index.html" that the
// table answers. The content type comes from the answered bytes' signature, else from the request
// path's extension. None only when even "/index.html" is missing or damaged.
[[nodiscard]] std::optional<ServedAsset> serve_asset(const WebAssets& assets, std::string_view request_path);

// The content type of `bytes` served for `request_path` (the path asked for, not the fallback that
// answered): the file signature unless the path ends in ".svg", else the extension table.
[[nodiscard]] std::string content_type_for(std::span<const std::uint8_t> bytes,
                                           std::string_view request_path);

}  // namespace tollen::assets
