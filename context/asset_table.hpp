#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tollen::context {

// A script's SHA-256 in content-security-policy hash-source form: 'sha256-<base64>' (53 characters).
struct ScriptDigest {
    std::uint32_t kind = 0;  // 0: a script
    std::string_view text;
};

struct AssetListingEntry {
    std::string_view path;
    std::span<const std::uint8_t> compressed;
};

// The four operations through which the application context owns the embedded front end.
class WebAssets {
public:
    virtual ~WebAssets() = default;
    virtual void setup() const = 0;
    // The file's uncompressed bytes, or none for a missing key or a stream that fails to decode.
    [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const = 0;
    [[nodiscard]] virtual std::vector<AssetListingEntry> listing() const = 0;
    [[nodiscard]] virtual std::vector<ScriptDigest> script_digests(std::string_view page_path) const = 0;
};

// The table generated from the front-end build at compile time (defined in generated source).
[[nodiscard]] std::unique_ptr<const WebAssets> make_embedded_web_assets();

}  // namespace tollen::context
