#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/format/asset_table.hpp"
#include "assets/format/perfect_hash.hpp"

namespace tollen::assets::pack {

// One file of the front-end build: its table key ("/" + relative path) and its bytes.
struct SourceFile {
    std::string key;
    std::vector<std::uint8_t> bytes;
};

// The packed table in the form the generated source holds it: blobs, entries in slot order, the
// displacements with their hash key, and the digests of the script files.
struct PackedTable {
    std::uint64_t hash_key = 0;
    std::vector<Displacement> displacements;
    std::vector<WebAssetEntry> entries;
    std::string paths;                        // every path, in slot order, no separators
    std::vector<std::uint8_t> compressed;     // every Brotli stream, in slot order
    std::vector<std::string> script_digests;  // one per ".js" file, in key order
};

// A WebAssetTable that reads a PackedTable's storage, which must outlive it and stay unchanged. Lets the
// packer's output be used without compiling it.
class PackedTableView {
public:
    explicit PackedTableView(const PackedTable& packed);
    PackedTableView(const PackedTableView&) = delete;
    PackedTableView& operator=(const PackedTableView&) = delete;
    ~PackedTableView() = default;

    [[nodiscard]] const WebAssetTable& table() const { return table_; }

private:
    std::vector<ScriptDigest> digests_;
    WebAssetTable table_;
};

// Every regular file below `dist_dir`, keyed "/" + its relative path with "/" separators, sorted by key.
[[nodiscard]] std::expected<std::vector<SourceFile>, std::string> read_front_end(
    const std::filesystem::path& dist_dir);

// One Brotli stream of the whole input at the highest quality with a 22-bit window.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, std::string> compress_stream(
    std::span<const std::uint8_t> bytes);

// "'sha256-" + standard base64 of the SHA-256 of `bytes` + "'": a content-security-policy hash source.
[[nodiscard]] std::string script_digest(std::span<const std::uint8_t> bytes);

// Compresses, digests and places the files. Keys must be distinct.
[[nodiscard]] std::expected<PackedTable, std::string> pack_files(std::span<const SourceFile> files);

// C++ source that defines the table's constant data and `make_embedded_web_assets()`.
[[nodiscard]] std::string emit_source(const PackedTable& table);

// Writes `content` to `path` unless the file already holds exactly that; answers whether it wrote.
[[nodiscard]] std::expected<bool, std::string> write_if_changed(const std::filesystem::path& path,
                                                                std::string_view content);

}  // namespace tollen::assets::pack
