#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/format/perfect_hash.hpp"

namespace tollen::assets {

// A script's SHA-256 in content-security-policy hash-source form: 'sha256-<base64>' (53 characters).
struct ScriptDigest {
    std::uint32_t kind = 0;  // 0: a script
    std::string_view text;
};

struct AssetListingEntry {
    std::string_view path;
    std::span<const std::uint8_t> compressed;
};

// The operations through which the application context owns the embedded front end.
class WebAssets {
public:
    virtual ~WebAssets() = default;
    virtual void setup() const = 0;
    // The file's uncompressed bytes, or none for a missing key or a stream that fails to decode.
    [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const = 0;
    [[nodiscard]] virtual std::vector<AssetListingEntry> listing() const = 0;
    [[nodiscard]] virtual std::vector<ScriptDigest> script_digests(std::string_view page_path) const = 0;
};

// One file of the table: four little-endian 32-bit words referring into the table's constant blobs.
struct WebAssetEntry {
    std::uint32_t path_offset = 0;  // into the path text blob: UTF-8, no terminator
    std::uint32_t path_length = 0;
    std::uint32_t data_offset = 0;  // into the compressed-bytes blob: one Brotli stream of the whole file
    std::uint32_t data_length = 0;
};
static_assert(sizeof(WebAssetEntry) == 16);

// One page's own script digests in the per-page digest map: the page path in the map's path blob and a
// run of the map's digest list.
struct PageDigestEntry {
    std::uint32_t path_offset = 0;
    std::uint32_t path_length = 0;
    std::uint32_t digest_offset = 0;
    std::uint32_t digest_count = 0;
};

// A perfect-hash table from page path to that page's inline-script digests, keyed like the asset table.
struct PageDigestMap {
    std::span<const Displacement> displacements;
    std::span<const PageDigestEntry> entries;  // in slot order
    std::uint64_t hash_key = 0;
    std::string_view paths;
    std::span<const ScriptDigest> digests;
};

// Everything a WebAssetTable refers to; all of it lives as long as the table (constant data of the
// program, or a test's own storage).
struct WebAssetTableData {
    std::span<const Displacement> displacements;
    std::span<const WebAssetEntry> entries;  // in slot order
    std::uint64_t hash_key = 0;
    std::string_view paths;
    std::span<const std::uint8_t> compressed;
    std::span<const ScriptDigest> script_digests;
    PageDigestMap page_digests;
};

// The embedded front end: a hash-and-displace table from path to one Brotli stream. Immutable; every
// operation may run on any thread at the same time.
class WebAssetTable final : public WebAssets {
public:
    explicit WebAssetTable(const WebAssetTableData& data) : data_(data) {}

    void setup() const override {}
    [[nodiscard]] std::optional<std::vector<std::uint8_t>> lookup(std::string_view key) const override;
    [[nodiscard]] std::vector<AssetListingEntry> listing() const override;
    [[nodiscard]] std::vector<ScriptDigest> script_digests(std::string_view page_path) const override;

    // The entry whose path is exactly `key` (one hash, one slot, one comparison), without decoding.
    [[nodiscard]] const WebAssetEntry* find_entry(std::string_view key) const;

    [[nodiscard]] const WebAssetTableData& data() const { return data_; }

private:
    WebAssetTableData data_;
};

// Decodes one whole Brotli stream; none when it is damaged, truncated or followed by stray bytes.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decompress_stream(
    std::span<const std::uint8_t> stream);

// The table generated from the front-end build at compile time (defined in generated source).
[[nodiscard]] std::unique_ptr<const WebAssets> make_embedded_web_assets();

}  // namespace tollen::assets
