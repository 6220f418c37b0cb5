/*
 * Tests the compressed web asset table. It checks that every built file is found by its exact key
 * with its original bytes, and that keys not in the table are refused even when the hash places
 * them on an occupied slot. It also checks that script digests match the SHA-256 of each script,
 * and that damaged or truncated streams give no answer while the other files still do. The
 * embedded table is reached through embedded_table, which narrows the shared WebAssets to the
 * concrete WebAssetTable for its lower-level calls. PackedAssetTable packs four files of its own,
 * so a test can damage one stream and check the rest.
 */
#include "assets/format/asset_table.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "assets/pack/packer.hpp"
#include "support/glib_handles.hpp"
#include "tests/web_dist_files.hpp"

namespace tollen::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes text(std::string_view s) {
    return {s.begin(), s.end()};
}

// Text that compresses to a stream of a few kilobytes, so that cutting it leaves a truncated stream.
Bytes varied_text(std::size_t size, unsigned seed) {
    Bytes out;
    // A linear congruential step drives the choice of words, so the same seed always gives the
    // same text.
    unsigned state = seed;
    while (out.size() < size) {
        state = (state * 1103515245U) + 12345U;
        // Each word is "w" followed by a number below 5000, ending in a newline when the state is
        // divisible by 7 and in a space otherwise.
        const std::string word = "w" + std::to_string((state >> 16U) % 5000) + (state % 7 == 0 ? "\n" : " ");
        out.insert(out.end(), word.begin(), word.end());
    }
    // The last word may run past the requested size, so the result is cut to exactly size bytes.
    out.resize(size);
    return out;
}

// Standard base64 of a hex digest, written here so the check does not reuse the packer's encoder.
std::string base64_of_hex(std::string_view hex) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    Bytes raw;
    // Each pair of hex digits becomes one byte; a trailing odd digit is ignored.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        raw.push_back(static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    std::string out;
    // Three bytes make four characters, and '=' fills in when only one or two bytes are left. A
    // 32-byte digest gives ten full groups plus one group of two bytes: 44 characters ending in
    // one '='.
    for (std::size_t i = 0; i < raw.size(); i += 3) {
        const std::size_t left = raw.size() - i;
        const std::uint32_t group = (static_cast<std::uint32_t>(raw[i]) << 16U) |
                                    (left > 1 ? static_cast<std::uint32_t>(raw[i + 1]) << 8U : 0U) |
                                    (left > 2 ? static_cast<std::uint32_t>(raw[i + 2]) : 0U);
        out += alphabet[(group >> 18U) & 63U];
        out += alphabet[(group >> 12U) & 63U];
        out += left > 1 ? alphabet[(group >> 6U) & 63U] : '=';
        out += left > 2 ? alphabet[group & 63U] : '=';
    }
    return out;
}

std::string expected_digest(const Bytes& bytes) {
    // glib returns the digest as lowercase hex text, which GCharPtr holds for this scope.
    const support::glib::GCharPtr hex(
        g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes.data(), bytes.size()));
    return "'sha256-" + base64_of_hex(hex.get()) + "'";
}

// The table is made once and shared. dynamic_cast reaches the concrete WebAssetTable for
// find_entry and data, which the tests below call.
const WebAssetTable& embedded_table() {
    static const std::unique_ptr<const WebAssets> assets = make_embedded_web_assets();
    const auto* table = dynamic_cast<const WebAssetTable*>(assets.get());
    EXPECT_NE(table, nullptr);
    return *table;
}

TEST(EmbeddedAssetTable, EveryBuiltFileIsFoundByItsOwnKeyWithItsBytes) {
    const auto files = testing::web_dist_files();
    ASSERT_FALSE(files.empty());
    ASSERT_TRUE(files.contains("/index.html"));
    const WebAssetTable& table = embedded_table();

    std::vector<std::string> listed;
    for (const AssetListingEntry& entry : table.listing()) {
        listed.emplace_back(entry.path);
    }
    // The listing follows the table's slots, so it is sorted before being compared with the built
    // keys, which are taken in the order the files container gives them.
    std::ranges::sort(listed);
    std::vector<std::string> built;
    for (const auto& [key, bytes] : files) {
        built.push_back(key);
    }
    EXPECT_EQ(listed, built);

    for (const auto& [key, bytes] : files) {
        const auto found = table.lookup(key);
        ASSERT_TRUE(found.has_value()) << key;
        // On failure the message shows both sizes, to tell a short answer from a wrong one.
        EXPECT_TRUE(*found == bytes) << key << ": " << found->size() << " bytes served, " << bytes.size()
                                     << " built";
    }
}

TEST(EmbeddedAssetTable, EveryStreamDeclaresATwentyTwoBitWindow) {
    for (const AssetListingEntry& entry : embedded_table().listing()) {
        ASSERT_FALSE(entry.compressed.empty()) << entry.path;
        // WBITS header: bit 0 set, then the three bits 22 - 17 = 5, least significant first.
        EXPECT_EQ(entry.compressed[0] & 0x0fU, 0x0bU) << entry.path;
    }
}

TEST(EmbeddedAssetTable, ScriptDigestsAreTheSha256OfEveryScript) {
    // The expected digests are computed independently, with glib's SHA-256 and the local base64,
    // over every built file ending in ".js".
    std::vector<std::string> expected;
    for (const auto& [key, bytes] : testing::web_dist_files()) {
        if (key.ends_with(".js")) {
            expected.push_back(expected_digest(bytes));
        }
    }
    ASSERT_FALSE(expected.empty());
    std::ranges::sort(expected);

    // The per-page map is empty: every page, known or not, gets the script digests alone.
    for (const std::string_view page : {"/index.html", "/no/such/page.html", ""}) {
        std::vector<std::string> digests;
        for (const ScriptDigest& digest : embedded_table().script_digests(page)) {
            EXPECT_EQ(digest.kind, 0U);
            // 53 characters is "'sha256-" (8) plus 44 base64 characters plus the closing quote.
            EXPECT_EQ(digest.text.size(), 53U) << digest.text;
            digests.emplace_back(digest.text);
        }
        // Both sides are sorted, so only the set of digests is compared, not their order.
        std::ranges::sort(digests);
        EXPECT_EQ(digests, expected) << page;
    }
}

TEST(EmbeddedAssetTable, KeysOutsideTheTableAnswerNone) {
    using namespace std::string_view_literals;
    // Each key is close to a real one: a slash missing or added, another case, no extension, or a
    // trailing zero byte kept by the sv literal. None of them is a key, so both calls must answer
    // nothing.
    for (const std::string_view key :
         {""sv, "/"sv, "index.html"sv, "/INDEX.HTML"sv, "/index.html/"sv, "/index"sv, "//index.html"sv,
          "/no/such/file.js"sv, "/index.html\0"sv}) {
        EXPECT_EQ(embedded_table().find_entry(key), nullptr) << key;
        EXPECT_FALSE(embedded_table().lookup(key).has_value()) << key;
    }
}

// Every slot holds a path, so a missing key always lands on another path. The sharpest case is a key of
// the same length, one byte off, landing on the very path it was made from: only the byte comparison
// can refuse it.
TEST(EmbeddedAssetTable, AKeyLandingInAnotherPathsSlotAnswersNone) {
    const WebAssetTableData& data = embedded_table().data();
    // The slot count passed to slot_for is the number of entries, one slot per entry.
    const auto slot_count = static_cast<std::uint32_t>(data.entries.size());
    int checked = 0;
    for (const WebAssetEntry& entry : data.entries) {
        const std::string path(data.paths.substr(entry.path_offset, entry.path_length));
        // Positions start at 1 to keep the leading "/". Once three twins have landed in their
        // original's slot, no new position is started.
        for (std::size_t at = 1; at < path.size() && checked < 3; ++at) {
            for (char c = 'a'; c <= 'z'; ++c) {
                std::string twin = path;
                twin[at] = c;
                if (twin == path) {
                    continue;
                }
                // The slot is computed with the table's own hash key and displacements, so the
                // test knows the twin reaches this entry before it asks.
                const std::uint32_t slot =
                    slot_for(hash_key_text(twin, data.hash_key), data.displacements, slot_count);
                // Only twins that land on this very entry are checked; the others land elsewhere.
                if (&data.entries[slot] != &entry) {
                    continue;
                }
                EXPECT_EQ(embedded_table().find_entry(twin), nullptr) << twin << " in the slot of " << path;
                EXPECT_FALSE(embedded_table().lookup(twin).has_value()) << twin;
                ++checked;
            }
        }
    }
    EXPECT_GT(checked, 0) << "no one-byte twin landed in its original's slot";
}

TEST(EmbeddedAssetTable, ConcurrentLookupsEachGetTheWholeFile) {
    const auto files = testing::web_dist_files();
    // One counter per thread, written only by that thread, so no counter is shared.
    std::vector<int> mismatches(8, 0);
    {
        // The jthreads join when this block ends, so every count is final before it is read.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < mismatches.size(); ++t) {
            threads.emplace_back([&, t] {
                for (int round = 0; round < 5; ++round) {
                    for (const auto& [key, bytes] : files) {
                        const auto found = embedded_table().lookup(key);
                        mismatches[t] += (found && *found == bytes) ? 0 : 1;
                    }
                }
            });
        }
    }
    // Every thread must finish its five rounds with no mismatch.
    EXPECT_EQ(std::ranges::count(mismatches, 0), static_cast<std::ptrdiff_t>(mismatches.size()));
}

// A table built here with the packer, whose blobs a test may damage.
class PackedAssetTable : public ::testing::Test {
protected:
    // Two large scripts made by varied_text, a small page and an empty file; originals_ keeps the
    // unpacked bytes to compare answers against.
    void SetUp() override {
        const std::vector<pack::SourceFile> files{
            {.key = "/index.html", .bytes = text("<!doctype html><title>t</title>")},
            {.key = "/assets/big.js", .bytes = varied_text(60000, 1)},
            {.key = "/assets/other.js", .bytes = varied_text(30000, 2)},
            {.key = "/empty.txt", .bytes = {}},
        };
        originals_ = files;
        auto packed = pack::pack_files(files);
        ASSERT_TRUE(packed.has_value()) << packed.error();
        packed_ = std::move(*packed);
    }

    // Returns a reference so a test can edit the entry's offsets in place. A missing key records a
    // failure and falls back to the first entry.
    WebAssetEntry& entry_of(std::string_view key) {
        for (WebAssetEntry& entry : packed_.entries) {
            if (std::string_view(packed_.paths).substr(entry.path_offset, entry.path_length) == key) {
                return entry;
            }
        }
        ADD_FAILURE() << "no entry " << key;
        return packed_.entries.front();
    }

    // Checks every file except the damaged one through a fresh view; passing "" checks all of
    // them.
    void expect_others_intact(std::string_view damaged) {
        const pack::PackedTableView view(packed_);
        for (const pack::SourceFile& file : originals_) {
            if (file.key != damaged) {
                const auto found = view.table().lookup(file.key);
                ASSERT_TRUE(found.has_value()) << file.key;
                EXPECT_TRUE(*found == file.bytes) << file.key;
            }
        }
    }

    std::vector<pack::SourceFile> originals_;
    pack::PackedTable packed_;
};

TEST_F(PackedAssetTable, IntactTableAnswersEveryFileIncludingAnEmptyOne) {
    expect_others_intact("");
    const pack::PackedTableView view(packed_);
    const auto empty = view.table().lookup("/empty.txt");
    ASSERT_TRUE(empty.has_value());
    // An empty file is answered with an empty value, not with no answer.
    EXPECT_TRUE(empty->empty());
}

TEST_F(PackedAssetTable, AStreamWithAnInvalidHeaderAnswersNone) {
    // 0x11 asks for the large-window extension, which a standard stream may not use.
    packed_.compressed[entry_of("/assets/big.js").data_offset] = 0x11;
    const pack::PackedTableView view(packed_);
    EXPECT_FALSE(view.table().lookup("/assets/big.js").has_value());
    // All streams live in the one compressed buffer, so damage to one stream must leave the others
    // readable.
    expect_others_intact("/assets/big.js");
}

TEST_F(PackedAssetTable, ATruncatedStreamAnswersNone) {
    WebAssetEntry& entry = entry_of("/assets/big.js");
    ASSERT_GT(entry.data_length, 4096U * 2) << "the cut should fall past the first input buffer";
    // Shortening the recorded length by 1000 bytes drops the end of the stream, so decompression
    // runs out of input.
    entry.data_length -= 1000;
    const pack::PackedTableView view(packed_);
    EXPECT_FALSE(view.table().lookup("/assets/big.js").has_value());
    expect_others_intact("/assets/big.js");
}

TEST(DecompressStream, RefusesInputThatIsNotExactlyOneStream) {
    const auto stream = pack::compress_stream(text("hello, stream"));
    ASSERT_TRUE(stream.has_value());
    // The intact stream decompresses, so each refusal below comes from its own change alone.
    ASSERT_TRUE(decompress_stream(*stream).has_value());

    Bytes trailing = *stream;
    trailing.push_back(0);
    EXPECT_FALSE(decompress_stream(trailing).has_value()) << "bytes after the end of the stream";
    EXPECT_FALSE(decompress_stream({}).has_value()) << "no stream at all";
    // first(size - 1) drops the stream's final byte.
    EXPECT_FALSE(decompress_stream(std::span(*stream).first(stream->size() - 1)).has_value())
        << "last byte cut";
}

TEST(WebAssetTable, ATableWithoutDisplacementsAnswersNothing) {
    // A default WebAssetTableData has no displacements, entries, paths or digests; after setup,
    // every query must answer empty.
    const WebAssetTable table(WebAssetTableData{});
    table.setup();
    EXPECT_FALSE(table.lookup("/index.html").has_value());
    EXPECT_FALSE(table.lookup("").has_value());
    EXPECT_TRUE(table.listing().empty());
    EXPECT_TRUE(table.script_digests("/index.html").empty());
}

TEST(WebAssetTable, PerPageDigestsFollowTheScriptDigestsForTheirPageOnly) {
    const std::array<ScriptDigest, 2> global{
        {{.kind = 0, .text = "'sha256-global-a'"}, {.kind = 0, .text = "'sha256-global-b'"}}};
    const std::array<ScriptDigest, 3> inline_scripts{{{.kind = 0, .text = "'sha256-home-1'"},
                                                      {.kind = 0, .text = "'sha256-help-1'"},
                                                      {.kind = 0, .text = "'sha256-help-2'"}}};
    // Both paths share one text: "/index.html" is 11 bytes at offset 0, and "/help.html" is 10
    // bytes at offset 11.
    const std::string paths = "/index.html/help.html";
    const std::vector<std::string_view> pages{"/index.html", "/help.html"};
    // These entries index into inline_scripts: the home page takes one digest at offset 0, and the
    // help page takes two starting at offset 1.
    const std::array<PageDigestEntry, 2> by_page{
        {{.path_offset = 0, .path_length = 11, .digest_offset = 0, .digest_count = 1},
         {.path_offset = 11, .path_length = 10, .digest_offset = 1, .digest_count = 2}}};
    const auto layout = build_perfect_hash(pages);
    ASSERT_TRUE(layout.has_value());
    std::vector<PageDigestEntry> in_slots;
    // key_in_slot gives, for each slot, the index of the page placed there, so the entries are
    // reordered into slot order.
    for (const std::uint32_t page : layout->key_in_slot) {
        in_slots.push_back(by_page[page]);
    }
    WebAssetTableData data;
    data.script_digests = global;
    data.page_digests = {.displacements = layout->displacements,
                         .entries = in_slots,
                         .hash_key = layout->hash_key,
                         .paths = paths,
                         .digests = inline_scripts};
    const WebAssetTable table(data);

    const auto texts = [&](std::string_view page) {
        std::vector<std::string_view> out;
        for (const ScriptDigest& digest : table.script_digests(page)) {
            out.push_back(digest.text);
        }
        return out;
    };
    using V = std::vector<std::string_view>;
    // The global digests come first, then the page's own; an unknown page gets the global ones
    // alone.
    EXPECT_EQ(texts("/help.html"),
              (V{"'sha256-global-a'", "'sha256-global-b'", "'sha256-help-1'", "'sha256-help-2'"}));
    EXPECT_EQ(texts("/index.html"), (V{"'sha256-global-a'", "'sha256-global-b'", "'sha256-home-1'"}));
    EXPECT_EQ(texts("/other.html"), (V{"'sha256-global-a'", "'sha256-global-b'"}));
}

}  // namespace
}  // namespace tollen::assets
