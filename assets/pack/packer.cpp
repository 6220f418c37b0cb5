/*
 * Turns a front-end build folder into C++ source that defines the embedded asset table.
 * read_front_end collects every regular file under the folder with a key of "/" plus its relative
 * path, sorted by key; pack_files builds the perfect hash over those keys, compresses the files in
 * parallel with Brotli, lays the entries out in slot order with offsets into one path blob and one
 * compressed blob, and digests the scripts. emit_source prints that table as constant arrays and a
 * factory function, and write_if_changed replaces the output only when its text differs.
 * PackedTableView wraps a PackedTable in a WebAssetTable that borrows its storage.
 */
#include "assets/pack/packer.hpp"

#include <brotli/encode.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <sstream>
#include <system_error>
#include <thread>

#include "support/glib_handles.hpp"

namespace tollen::assets::pack {
namespace {

namespace fs = std::filesystem;

constexpr int brotli_quality = BROTLI_MAX_QUALITY;  // 11
constexpr int brotli_window_bits = 22;

struct EncoderDeleter {
    void operator()(BrotliEncoderState* state) const { BrotliEncoderDestroyInstance(state); }
};

// bad() tells a real read error apart from the normal end of file; an empty file gives an empty
// vector.
std::expected<std::vector<std::uint8_t>, std::string> read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::unexpected("cannot open " + path.string());
    }
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) {
        return std::unexpected("cannot read " + path.string());
    }
    return bytes;
}

// The suffix test is case-sensitive and exact, so ".JS" or ".mjs" files get no digest.
bool is_script(std::string_view key) {
    return key.ends_with(".js");
}

// Runs `work(i)` for every i below `count` on all cores.
template <typename Work>
void for_each_index_parallel(std::size_t count, Work work) {
    // The shared counter hands out every index to exactly one thread, so work(i) for different i
    // must only touch separate data.
    std::atomic<std::size_t> next{0};
    const auto worker = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    // hardware_concurrency may answer 0, hence the max with 1; a count of 0 gives no extra
    // threads, and the caller's own worker finds nothing to do.
    const std::size_t thread_count =
        std::min<std::size_t>(count, std::max(1U, std::thread::hardware_concurrency()));
    // The calling thread works too, and the jthreads join when this function returns, so every
    // index is done by then.
    std::vector<std::jthread> threads;
    for (std::size_t t = 1; t < thread_count; ++t) {
        threads.emplace_back(worker);
    }
    worker();
}

// Appends `bytes` as C++ string-literal lines: printable ASCII as itself, everything else as a
// three-digit octal escape, which never swallows the character after it.
void append_string_literal(std::string& out, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t line_width = 120;
    if (bytes.empty()) {
        out += "\"\"";
        return;
    }
    std::size_t column = 0;
    out += '"';
    for (const std::uint8_t byte : bytes) {
        // The literal is closed and reopened on a new line once 120 columns are used; adjacent
        // literals concatenate, so the bytes stay the same.
        if (column >= line_width) {
            out += "\"\n    \"";
            column = 0;
        }
        // Quote and backslash would end or escape the literal, and '?' is escaped so no trigraph
        // can form; a newline, byte 10, becomes \012.
        if (byte >= 0x20 && byte < 0x7f && byte != '"' && byte != '\\' && byte != '?') {
            out += static_cast<char>(byte);
            ++column;
        } else {
            out += '\\';
            out += static_cast<char>('0' + ((byte >> 6U) & 7U));
            out += static_cast<char>('0' + ((byte >> 3U) & 7U));
            out += static_cast<char>('0' + (byte & 7U));
            // Columns count emitted characters, so an escaped byte takes four.
            column += 4;
        }
    }
    out += '"';
}

// The U suffix keeps each emitted value an unsigned literal, like the 32-bit fields it fills.
std::string u32(std::uint32_t value) {
    return std::to_string(value) + "U";
}

std::span<const std::uint8_t> as_bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

// The digest views point into packed.script_digests, and table_ borrows packed's vectors and
// digests_, so packed must outlive the view and stay unchanged; with no page digests,
// script_digests() answers only these.
PackedTableView::PackedTableView(const PackedTable& packed)
    : digests_([&] {
          std::vector<ScriptDigest> views;
          views.reserve(packed.script_digests.size());
          for (const std::string& digest : packed.script_digests) {
              views.push_back({.kind = 0, .text = digest});
          }
          return views;
      }()),
      table_(WebAssetTableData{.displacements = packed.displacements,
                               .entries = packed.entries,
                               .hash_key = packed.hash_key,
                               .paths = packed.paths,
                               .compressed = packed.compressed,
                               .script_digests = digests_,
                               .page_digests = {}}) {}

std::expected<std::vector<SourceFile>, std::string> read_front_end(const fs::path& dist_dir) {
    std::error_code error;
    // The error_code form never throws; a missing or unreadable folder gives the same message.
    if (!fs::is_directory(dist_dir, error)) {
        return std::unexpected("not a folder: " + dist_dir.string());
    }
    std::vector<SourceFile> files;
    fs::recursive_directory_iterator it(dist_dir, error);
    // A listing error ends the loop and is reported after it; directories and other non-regular
    // entries are skipped.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_regular_file(error)) {
            continue;
        }
        auto bytes = read_file(it->path());
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        // dist/assets/app.js becomes "/assets/app.js"; generic_string uses '/' on every platform.
        files.push_back({.key = "/" + it->path().lexically_relative(dist_dir).generic_string(),
                         .bytes = std::move(*bytes)});
    }
    if (error) {
        return std::unexpected("cannot list " + dist_dir.string() + ": " + error.message());
    }
    // Sorting makes the key order, and so the perfect hash and the emitted source, independent of
    // directory listing order.
    std::ranges::sort(files, {}, &SourceFile::key);
    return files;
}

std::expected<std::vector<std::uint8_t>, std::string> compress_stream(std::span<const std::uint8_t> bytes) {
    // The streaming encoder, because the one-shot call writes an empty input as a bare one-byte stream
    // with a 16-bit window; every stream of the table is to declare the same 22-bit window.
    const std::unique_ptr<BrotliEncoderState, EncoderDeleter> encoder(
        BrotliEncoderCreateInstance(nullptr, nullptr, nullptr));
    // The size hint is capped at 2^30 before its conversion to 32 bits.
    if (!encoder ||
        BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_QUALITY, brotli_quality) == BROTLI_FALSE ||
        BrotliEncoderSetParameter(encoder.get(), BROTLI_PARAM_LGWIN, brotli_window_bits) == BROTLI_FALSE ||
        BrotliEncoderSetParameter(
            encoder.get(), BROTLI_PARAM_SIZE_HINT,
            static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), 1U << 30U))) == BROTLI_FALSE) {
        return std::unexpected("cannot set up the Brotli encoder");
    }
    std::vector<std::uint8_t> stream;
    std::size_t available_in = bytes.size();
    const std::uint8_t* next_in = bytes.data();
    while (BrotliEncoderIsFinished(encoder.get()) == BROTLI_FALSE) {
        // With no output buffer the encoder keeps its output inside; BrotliEncoderTakeOutput
        // drains it each turn until the stream is finished.
        std::size_t available_out = 0;
        if (BrotliEncoderCompressStream(encoder.get(), BROTLI_OPERATION_FINISH, &available_in, &next_in,
                                        &available_out, nullptr, nullptr) == BROTLI_FALSE) {
            return std::unexpected("Brotli compression failed");
        }
        std::size_t produced = 0;
        const std::uint8_t* output = BrotliEncoderTakeOutput(encoder.get(), &produced);
        stream.insert(stream.end(), output, output + produced);
    }
    return stream;
}

std::string script_digest(std::span<const std::uint8_t> bytes) {
    // The digest covers the uncompressed bytes; 32 bytes give 44 base64 characters, so with the
    // quotes and prefix each digest has 53 characters.
    const support::glib::GChecksumPtr checksum(g_checksum_new(G_CHECKSUM_SHA256));
    g_checksum_update(checksum.get(), bytes.data(), static_cast<gssize>(bytes.size()));
    std::array<guint8, 32> digest{};
    gsize digest_length = digest.size();
    g_checksum_get_digest(checksum.get(), digest.data(), &digest_length);
    const support::glib::GCharPtr base64(g_base64_encode(digest.data(), digest_length));
    return std::string("'sha256-") + base64.get() + "'";
}

std::expected<PackedTable, std::string> pack_files(std::span<const SourceFile> files) {
    std::vector<std::string_view> keys;
    keys.reserve(files.size());
    for (const SourceFile& file : files) {
        keys.emplace_back(file.key);
    }
    // Duplicate keys cannot come from one folder listing, but other callers of pack_files get the
    // error here.
    auto layout = build_perfect_hash(keys);
    if (!layout) {
        return std::unexpected(layout.error());
    }

    // Each slot is written by one thread only; failures are kept per file and reported below in
    // slot order, after all compression has finished.
    std::vector<std::expected<std::vector<std::uint8_t>, std::string>> streams(files.size());
    for_each_index_parallel(files.size(),
                            [&](std::size_t i) { streams[i] = compress_stream(files[i].bytes); });

    PackedTable table;
    table.hash_key = layout->hash_key;
    table.displacements = std::move(layout->displacements);
    constexpr std::size_t word_limit = std::numeric_limits<std::uint32_t>::max();
    // entries[s] describes the file that lands in slot s, the slot a reader computes; offsets grow
    // in slot order, so a 6-byte path in slot 0 makes slot 1's path start at 6.
    for (const std::uint32_t index : layout->key_in_slot) {
        const SourceFile& file = files[index];
        const auto& stream = streams[index];
        if (!stream) {
            return std::unexpected(file.key + ": " + stream.error());
        }
        // Checked before the casts below: 4294967290 bytes of paths plus a 10-byte key would
        // overflow a 32-bit offset.
        if (table.paths.size() + file.key.size() > word_limit ||
            table.compressed.size() + stream->size() > word_limit) {
            return std::unexpected("the table outgrows 32-bit offsets at " + file.key);
        }
        table.entries.push_back({.path_offset = static_cast<std::uint32_t>(table.paths.size()),
                                 .path_length = static_cast<std::uint32_t>(file.key.size()),
                                 .data_offset = static_cast<std::uint32_t>(table.compressed.size()),
                                 .data_length = static_cast<std::uint32_t>(stream->size())});
        table.paths += file.key;
        table.compressed.insert(table.compressed.end(), stream->begin(), stream->end());
    }
    // Digests come in sorted key order, not slot order.
    for (const SourceFile& file : files) {
        if (is_script(file.key)) {
            table.script_digests.push_back(script_digest(file.bytes));
        }
    }
    return table;
}

std::string emit_source(const PackedTable& table) {
    std::string out;
    // A capacity guess: an escaped byte takes up to four characters.
    out.reserve(256 + (table.compressed.size() * 4) + (table.paths.size() * 2));
    out +=
        "// Generated by tollen_pack from the front-end build output; edits are overwritten.\n"
        "#include <cstdint>\n"
        "#include <memory>\n"
        "#include <span>\n"
        "#include <string_view>\n"
        "\n"
        "#include \"assets/format/asset_table.hpp\"\n"
        "\n"
        "#pragma GCC diagnostic ignored \"-Woverlength-strings\"\n"
        "\n"
        "namespace tollen::assets {\n"
        "namespace {\n\n";

    std::array<char, 64> hex{};
    // Sixteen hex digits print the key exactly, with leading zeros.
    std::snprintf(hex.data(), hex.size(), "0x%016" PRIx64, table.hash_key);
    out += "constexpr std::uint64_t hash_key = " + std::string(hex.data()) + "ULL;\n\n";
    // C++ forbids empty arrays, so a table with no keys emits no array here and an empty span in
    // the factory.
    if (!table.displacements.empty()) {
        out += "constexpr Displacement displacements[] = {\n";
        for (const Displacement& pair : table.displacements) {
            out += "    {" + u32(pair.d1) + ", " + u32(pair.d2) + "},\n";
        }
        out += "};\n\n";
    }
    if (!table.entries.empty()) {
        out += "constexpr WebAssetEntry entries[] = {\n";
        for (const WebAssetEntry& entry : table.entries) {
            out += "    {" + u32(entry.path_offset) + ", " + u32(entry.path_length) + ", " +
                   u32(entry.data_offset) + ", " + u32(entry.data_length) + "},  // ";
            // The path as a comment, with anything that could end the comment or the line left out.
            for (const char c : std::string_view(table.paths).substr(entry.path_offset, entry.path_length)) {
                const auto byte = static_cast<unsigned char>(c);
                // A backslash at the end of a line would splice the next line into the comment, so
                // it is replaced like any non-printable byte.
                out += (byte >= 0x20 && byte < 0x7f && c != '\\') ? c : '?';
            }
            out += '\n';
        }
        out += "};\n\n";
    }
    out += "constexpr char paths[] =\n    ";
    append_string_literal(out, as_bytes_of(table.paths));
    out += ";\n\nconstexpr unsigned char compressed[] =\n    ";
    append_string_literal(out, table.compressed);
    out += ";\n\n";
    if (!table.script_digests.empty()) {
        out += "constexpr ScriptDigest script_digests[] = {\n";
        for (const std::string& digest : table.script_digests) {
            out += "    {0, ";
            append_string_literal(out, as_bytes_of(digest));
            out += "},\n";
        }
        out += "};\n\n";
    }

    out += "}  // namespace\n\n";
    out += "std::unique_ptr<const WebAssets> make_embedded_web_assets() {\n";
    out += "    return std::make_unique<const WebAssetTable>(WebAssetTableData{\n";
    out += table.displacements.empty() ? "        .displacements = {},\n"
                                       : "        .displacements = displacements,\n";
    out += table.entries.empty() ? "        .entries = {},\n" : "        .entries = entries,\n";
    out += "        .hash_key = hash_key,\n";
    // The explicit length keeps the trailing null of the char array out of the view.
    out += "        .paths = std::string_view(paths, " + std::to_string(table.paths.size()) + "U),\n";
    out += "        .compressed = std::span<const std::uint8_t>(compressed, " +
           std::to_string(table.compressed.size()) + "U),\n";
    out += table.script_digests.empty() ? "        .script_digests = {},\n"
                                        : "        .script_digests = script_digests,\n";
    out += "        .page_digests = {},\n";
    out += "    });\n}\n\n}  // namespace tollen::assets\n";
    return out;
}

std::expected<bool, std::string> write_if_changed(const fs::path& path, std::string_view content) {
    // A missing or unreadable file counts as changed; an identical one is left alone, and false is
    // answered.
    if (auto existing = read_file(path); existing && std::ranges::equal(*existing, as_bytes_of(content))) {
        return false;
    }
    std::error_code error;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), error);
        if (error) {
            return std::unexpected("cannot create " + path.parent_path().string() + ": " + error.message());
        }
    }
    // Written beside the target and renamed over it, so a failed write never leaves half a file.
    fs::path temporary = path;
    // The temporary file is the target's name plus ".tmp", for example out.cpp.tmp.
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(content.data(), static_cast<std::streamsize>(content.size()));
        out.close();
        // close() flushes, so checking after it also catches a failed final write.
        if (!out) {
            fs::remove(temporary, error);
            return std::unexpected("cannot write " + temporary.string());
        }
    }
    // rename replaces an existing target; if it fails, the temporary file stays behind.
    fs::rename(temporary, path, error);
    if (error) {
        return std::unexpected("cannot replace " + path.string() + ": " + error.message());
    }
    return true;
}

}  // namespace tollen::assets::pack
