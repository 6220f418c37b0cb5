#include "assets/pack/packer.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/web_dist_files.hpp"

namespace tollen::assets::pack {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytes_of(std::string_view s) {
    return {s.begin(), s.end()};
}

// A fresh folder under the system's temporary folder, removed afterwards.
class TemporaryFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = fs::temp_directory_path() /
                ("tollen-packer-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }

    void put(const fs::path& relative, std::string_view content) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << content;
    }

    fs::path root_;
};

using ReadFrontEnd = TemporaryFolder;

TEST_F(ReadFrontEnd, KeysEveryFileBySlashAndItsRelativePathInOrder) {
    put("index.html", "<html>");
    put("assets/b.js", "b");
    put("assets/a.js", "a");
    put("images/deep/logo.png", "png");
    put("empty.txt", "");
    fs::create_directories(root_ / "assets/empty-folder");

    const auto files = read_front_end(root_);
    ASSERT_TRUE(files.has_value()) << files.error();
    std::vector<std::string> keys;
    for (const SourceFile& file : *files) {
        keys.push_back(file.key);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"/assets/a.js", "/assets/b.js", "/empty.txt",
                                              "/images/deep/logo.png", "/index.html"}));
    EXPECT_EQ((*files)[3].bytes, bytes_of("png"));
    EXPECT_TRUE((*files)[2].bytes.empty());
}

TEST_F(ReadFrontEnd, AMissingFolderIsAnError) {
    const auto files = read_front_end(root_ / "no-such-folder");
    ASSERT_FALSE(files.has_value());
    EXPECT_NE(files.error().find("no-such-folder"), std::string::npos);
}

TEST(CompressStream, RoundTripsWithATwentyTwoBitWindowAtEverySize) {
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{300000}}) {
        Bytes input(size);
        for (std::size_t i = 0; i < size; ++i) {
            input[i] = static_cast<std::uint8_t>((i * 7919U) ^ (i >> 5U));
        }
        const auto stream = compress_stream(input);
        ASSERT_TRUE(stream.has_value()) << size;
        ASSERT_FALSE(stream->empty());
        EXPECT_EQ((*stream)[0] & 0x0fU, 0x0bU) << "window bits for " << size << " bytes";
        const auto back = decompress_stream(*stream);
        ASSERT_TRUE(back.has_value()) << size;
        EXPECT_TRUE(*back == input) << size;
    }
}

TEST(ScriptDigest, IsTheHashSourceFormOfSha256) {
    // SHA-256 of "" and of "abc" (FIPS 180-2 example), in standard base64.
    EXPECT_EQ(script_digest({}), "'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
    EXPECT_EQ(script_digest(bytes_of("abc")), "'sha256-ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0='");
    EXPECT_EQ(script_digest(bytes_of("abc")).size(), 53U);
}

TEST(PackFiles, PlacesEveryFileAndDigestsOnlyScripts) {
    const std::vector<SourceFile> files{
        {.key = "/a.js", .bytes = bytes_of("a")},
        {.key = "/b.css", .bytes = bytes_of("b")},
        {.key = "/c.js", .bytes = bytes_of("abc")},
        {.key = "/c.json", .bytes = bytes_of("{}")},
        {.key = "/index.html", .bytes = bytes_of("<html>")},
    };
    const auto packed = pack_files(files);
    ASSERT_TRUE(packed.has_value()) << packed.error();
    EXPECT_EQ(packed->script_digests,
              (std::vector<std::string>{script_digest(bytes_of("a")), script_digest(bytes_of("abc"))}));
    ASSERT_EQ(packed->entries.size(), files.size());
    EXPECT_EQ(packed->displacements.size(), 1U);

    const PackedTableView view(*packed);
    for (const SourceFile& file : files) {
        const WebAssetEntry* entry = view.table().find_entry(file.key);
        ASSERT_NE(entry, nullptr) << file.key;
        const auto bytes = view.table().lookup(file.key);
        ASSERT_TRUE(bytes.has_value()) << file.key;
        EXPECT_EQ(*bytes, file.bytes) << file.key;
    }
}

TEST(PackFiles, RefusesDuplicateKeys) {
    const std::vector<SourceFile> files{{.key = "/a.js", .bytes = {}}, {.key = "/a.js", .bytes = {}}};
    EXPECT_FALSE(pack_files(files).has_value());
}

TEST(EmitSource, TheSameBuildOutputGivesTheSameSource) {
    const auto files = read_front_end(testing::web_dist_dir());
    ASSERT_TRUE(files.has_value()) << files.error();
    const auto first = pack_files(*files);
    const auto second = pack_files(*files);
    ASSERT_TRUE(first && second);
    const std::string source = emit_source(*first);
    EXPECT_EQ(source, emit_source(*second));
    EXPECT_NE(source.find("make_embedded_web_assets()"), std::string::npos);
}

// A table with no files still compiles: no empty arrays, empty spans instead.
TEST(EmitSource, AnEmptyTableDeclaresNoArrays) {
    const std::string source = emit_source(PackedTable{});
    EXPECT_EQ(source.find("displacements[]"), std::string::npos);
    EXPECT_EQ(source.find("entries[]"), std::string::npos);
    EXPECT_EQ(source.find("script_digests[]"), std::string::npos);
    EXPECT_NE(source.find(".displacements = {}"), std::string::npos);
}

using WriteIfChanged = TemporaryFolder;

TEST_F(WriteIfChanged, WritesOnlyWhenTheContentDiffers) {
    const fs::path target = root_ / "generated" / "web_assets.cpp";
    auto written = write_if_changed(target, "first");
    ASSERT_TRUE(written.has_value()) << written.error();
    EXPECT_TRUE(*written);

    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(target, old_time);
    written = write_if_changed(target, "first");
    ASSERT_TRUE(written.has_value());
    EXPECT_FALSE(*written);
    EXPECT_EQ(fs::last_write_time(target), old_time) << "an unchanged file keeps its time";

    written = write_if_changed(target, "second, longer");
    ASSERT_TRUE(written.has_value());
    EXPECT_TRUE(*written);
    EXPECT_EQ(testing::read_bytes(target), bytes_of("second, longer"));
    EXPECT_FALSE(fs::exists(root_ / "generated" / "web_assets.cpp.tmp"));
}

}  // namespace
}  // namespace tollen::assets::pack
