/*
 * Tests how requested paths are answered from a web asset table. It covers percent-decoding, the
 * fallbacks from a bare or folder path to a file, the page as the answer for unknown or unreadable
 * files, and the content type chosen for each answer. Tests run against the embedded build output,
 * shared through embedded(), and against small tables packed here with pack_files and read through
 * a PackedTableView. content_type_for is tested to look at the file's leading bytes before the
 * request path's extension. recognise_file_signature and percent_decode are also tested on their
 * own.
 */
#include "assets/serving/asset_serving.hpp"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "assets/pack/packer.hpp"
#include "assets/serving/file_signature.hpp"
#include "support/percent_decode.hpp"
#include "tests/web_dist_files.hpp"

namespace tollen::assets {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace std::string_view_literals;

// Copies text into a byte vector. When given an sv literal, zero bytes inside the text are kept
// instead of ending it.
Bytes bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

// Built on first use and shared by every test in this file.
const WebAssets& embedded() {
    static const std::unique_ptr<const WebAssets> assets = make_embedded_web_assets();
    return *assets;
}

struct Fallback {
    std::string_view request;
    std::string_view answered_by;
};

TEST(ServeAsset, RequestsThatNameNoFileAreAnsweredWithThePage) {
    const auto files = testing::web_dist_files();
    // at throws if the build output has no /index.html, which fails the test before any request is
    // made.
    const Bytes& page = files.at("/index.html");
    const std::array<Fallback, 8> cases{{
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html/", "/index.html"},  // one trailing slash removed
        {"/index", "/index.html"},        // the ".html" fallback
        {"index.html", "/index.html"},    // no leading slash to remove
        {"/INDEX.HTML", "/index.html"},   // keys compare byte by byte: misses, then the page
        {"/no/such/file.js", "/index.html"},
        {"/%69ndex%2Ehtml", "/index.html"},  // percent-decoded before the lookup
    }};
    // Every request must get an answer, and that answer must be exactly the page's bytes,
    // whichever rule found it.
    for (const Fallback& c : cases) {
        const auto served = serve_asset(embedded(), c.request);
        ASSERT_TRUE(served.has_value()) << c.request;
        EXPECT_TRUE(served->bytes == page) << c.request;
    }
}

TEST(ServeAsset, BuiltFilesAreServedWithTheirContentTypes) {
    const auto files = testing::web_dist_files();
    // The script and stylesheet keys are found by their endings instead of being written out; an
    // empty key means no such file, which is checked next.
    const std::string script = testing::web_dist_key_ending(".js");
    const std::string stylesheet = testing::web_dist_key_ending(".css");
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(stylesheet.empty());

    const std::array<std::pair<std::string, std::string_view>, 5> cases{{
        {"/", "text/html"},
        {"/index.html", "text/html"},
        {script, "text/javascript"},
        {stylesheet, "text/css"},
        {"/images/logo48.png", "image/png"},
    }};
    for (const auto& [request, type] : cases) {
        const auto served = serve_asset(embedded(), request);
        ASSERT_TRUE(served.has_value()) << request;
        EXPECT_EQ(served->content_type, type) << request;
        // "/" is answered with the page, so its expected bytes are those of /index.html.
        const std::string key = request == "/" ? "/index.html" : request;
        EXPECT_TRUE(served->bytes == files.at(key)) << request;
    }
}

// A small table with a folder index, a page beside a folder and a damaged script.
class ServeFromPackedTable : public ::testing::Test {
protected:
    // The keys give each fallback exactly one file to find: a folder with its own index, a page
    // named like a folder plus ".html", and a script to damage.
    void SetUp() override { pack({"/index.html", "/docs/index.html", "/about.html", "/app.js"}); }

    // Replaces any earlier table. Each file's content is a fixed prefix followed by its own key,
    // so the served text shows which key answered.
    void pack(const std::vector<std::string>& keys) {
        std::vector<pack::SourceFile> files;
        for (const std::string& key : keys) {
            files.push_back({.key = key, .bytes = bytes_of("contents of " + key)});
        }
        auto packed = pack::pack_files(files);
        ASSERT_TRUE(packed.has_value()) << packed.error();
        packed_ = std::move(*packed);
    }

    std::string served_text(std::string_view request) {
        // Builds a fresh view on each call, so changes a test makes to packed_ after SetUp are
        // seen by the next request.
        const pack::PackedTableView view(packed_);
        const auto served = serve_asset(view.table(), request);
        return served ? std::string(served->bytes.begin(), served->bytes.end()) : "<none>";
    }

    pack::PackedTable packed_;
};

TEST_F(ServeFromPackedTable, FallbacksAreTriedInOrder) {
    // "/about//" loses one slash to become "/about/", which is no key; adding "/index.html" or
    // ".html" to it finds nothing either, so the page answers.
    const std::array<std::pair<std::string_view, std::string_view>, 7> cases{{
        {"/docs", "contents of /docs/index.html"},   // key + "/index.html"
        {"/docs/", "contents of /docs/index.html"},  // trailing slash removed first
        {"/about", "contents of /about.html"},       // key + ".html"
        {"/about.html", "contents of /about.html"},
        {"/app.js", "contents of /app.js"},
        {"/docs/missing", "contents of /index.html"},
        {"/about//", "contents of /index.html"},  // only one trailing slash goes
    }};
    for (const auto& [request, expected] : cases) {
        EXPECT_EQ(served_text(request), expected) << request;
    }
}

TEST_F(ServeFromPackedTable, ADamagedFileIsAnsweredWithThePage) {
    // Finds /app.js by its slice of the shared path text, then overwrites the first byte of its
    // compressed stream.
    for (const WebAssetEntry& entry : packed_.entries) {
        if (std::string_view(packed_.paths).substr(entry.path_offset, entry.path_length) == "/app.js") {
            packed_.compressed[entry.data_offset] = 0x11;  // an invalid window header
        }
    }
    // The damaged file cannot be decompressed, so the request falls back to the page, just as an
    // unknown path would.
    EXPECT_EQ(served_text("/app.js"), "contents of /index.html");
}

TEST_F(ServeFromPackedTable, WithoutAPageUnknownPathsAreNotFound) {
    // Replaces the SetUp table with one that has no /index.html, leaving no page to fall back to.
    pack({"/app.js"});
    EXPECT_EQ(served_text("/app.js"), "contents of /app.js");
    EXPECT_EQ(served_text("/"), "<none>");
    EXPECT_EQ(served_text("/other.js"), "<none>");
}

TEST(ContentType, SignatureFirstThenTheRequestPathsExtension) {
    // Two bodies that the signature check recognises as PNG and WebAssembly, plus plain text with
    // no signature, whose type comes from the extension alone.
    const Bytes png = bytes_of("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv);
    const Bytes wasm = bytes_of("\0asm\x01\0\0\0"sv);
    const Bytes plain = bytes_of("body { color: red }");
    // Holds its bytes by reference; the three bodies above outlive the case array.
    struct Case {
        const Bytes& bytes;
        std::string_view path;
        std::string_view type;
    };
    const std::array<Case, 20> cases{{
        {png, "images/logo48.png", "image/png"},
        {png, "download.bin", "image/png"},     // the signature wins over the extension
        {png, "drawing.svg", "image/svg+xml"},  // no signature check for ".svg"
        {wasm, "assets/codec.wasm", "application/wasm"},
        {plain, "app.css", "text/css"},
        {plain, "a.less", "text/css"},
        {plain, "a.sass", "text/css"},
        {plain, "a.styl", "text/css"},
        {plain, "a.csv", "text/csv"},
        {plain, "a.js", "text/javascript"},
        {plain, "a.mjs", "text/javascript"},
        {plain, "a.json", "application/json"},
        {plain, "a.jsonld", "application/ld+json"},
        {plain, "a.mp4", "video/mp4"},
        {plain, "a.rtf", "application/rtf"},
        {plain, "a.txt", "text/plain"},
        {plain, "a.ico", "image/vnd.microsoft.icon"},
        {plain, "a.bin", "application/octet-stream"},
        {plain, "index", "text/html"},        // no extension
        {plain, "v1.2/readme", "text/html"},  // the text after the last "." is "2/readme"
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(content_type_for(c.bytes, c.path), c.type) << c.path;
    }
    // An unknown extension gives text/html, so an extension written in another case is answered as
    // a page.
    EXPECT_EQ(content_type_for(plain, "a.JS"), "text/html") << "extensions compare exactly";
    EXPECT_EQ(content_type_for(plain, "a.png"), "text/html") << "png is told by its signature only";
}

TEST(FileSignature, RecognisesFormatsByTheirLeadingBytes) {
    const std::array<std::pair<std::string_view, std::string_view>, 10> known{{
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv, "image/png"},
        {"\xff\xd8\xff\xe0\0\x10JFIF"sv, "image/jpeg"},
        {"GIF87a\x01\0\x01\0"sv, "image/gif"},
        {"GIF89a\x01\0\x01\0"sv, "image/gif"},
        {"RIFF\x24\0\0\0WEBPVP8 "sv, "image/webp"},
        {"BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0"sv, "image/bmp"},
        {"\0\0\x01\0\x01\0\x10\x10\0\0\x01\0\x20\0\x68\x04\0\0\x16\0\0\0"sv, "image/vnd.microsoft.icon"},
        {"\0asm\x01\0\0\0"sv, "application/wasm"},
        {"%PDF-1.7\n"sv, "application/pdf"},
        {"wOF2\0\x01\0\0"sv, "font/woff2"},
    }};
    for (const auto& [bytes, type] : known) {
        const auto found = recognise_file_signature(bytes_of(bytes));
        ASSERT_TRUE(found.has_value()) << type;
        EXPECT_EQ(*found, type);
    }

    // Inputs that begin like a known format but stop short or go on differently must give no type,
    // and so must empty input and ordinary text.
    const std::array<std::string_view, 7> unknown{{
        ""sv,
        "\x89PNG\r\n"sv,                 // a cut-off signature
        "BMW is a car, not a bitmap"sv,  // "BM" without a bitmap header
        "RIFF\x24\0\0\0WAVEfmt "sv,      // RIFF, but not WebP
        "\0\0\x01\0\0\0"sv,              // an icon header with no images
        "<!doctype html>"sv,
        "export const x = 1;"sv,
    }};
    for (const std::string_view bytes : unknown) {
        EXPECT_FALSE(recognise_file_signature(bytes_of(bytes)).has_value()) << bytes;
    }
}

TEST(PercentDecode, DecodesValidEscapesAndKeepsTheRestLiterally) {
    // In "%%41", the first "%" is followed by "%4", which is not two hex digits, so it stays
    // literal; "%41" then decodes to "A".
    const std::array<std::pair<std::string_view, std::string_view>, 14> cases{{
        {"", ""},
        {"/plain/path.js", "/plain/path.js"},
        {"a%20b", "a b"},
        {"%41%42", "AB"},
        {"%4a%4A", "JJ"},               // either case of hex digit
        {"%e4%bd%a0", "\xe4\xbd\xa0"},  // UTF-8 bytes come out as bytes
        {"%ff", "\xff"},                // even when they are not UTF-8
        {"%00", "\0"sv},
        {"a+b", "a+b"},  // no form decoding
        {"%", "%"},
        {"abc%4", "abc%4"},    // cut short at the end
        {"%zz%4g", "%zz%4g"},  // not hex
        {"%%41", "%A"},        // a stray "%" before a valid escape
        {"%2541", "%41"},      // decoded once only
    }};
    for (const auto& [encoded, decoded] : cases) {
        EXPECT_EQ(support::percent_decode(encoded), decoded) << encoded;
    }
}

}  // namespace
}  // namespace tollen::assets
