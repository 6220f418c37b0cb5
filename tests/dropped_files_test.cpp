#include "shell/files/dropped_files.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/allocation_meter.hpp"
#include "tests/temporary_folder.hpp"

namespace tollen::shell {
namespace {

class DroppedFiles : public testing::Test {
protected:
    std::string write(const std::string& name, const std::string& content) {
        std::ofstream(folder_ / name, std::ios::binary) << content;
        return uri_of(name);
    }
    std::string uri_of(const std::string& name) {
        gchar* uri = g_filename_to_uri((folder_ / name).c_str(), nullptr, nullptr);
        std::string text(uri);
        g_free(uri);
        return text;
    }

    test::TemporaryFolder temporary_{"dropped"};
    const std::filesystem::path& folder_ = temporary_.path();
};

const std::string png_head("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

std::vector<std::string> names_of(const std::vector<DroppedFile>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) {
        names.push_back(file.name);
    }
    return names;
}

TEST_F(DroppedFiles, ReadsRegularFilesWithTheirOwnNameAndAGuessedType) {
    const std::vector<std::string> uris{write("照片 1.png", png_head), write("notes.txt", "hello")};
    const auto files = read_dropped_files(uris);
    ASSERT_EQ(files.size(), 2U);
    EXPECT_EQ(files[0].name, "照片 1.png");
    EXPECT_EQ(files[0].mime_type, "image/png");
    EXPECT_EQ(std::string(files[0].bytes.begin(), files[0].bytes.end()), png_head);
    EXPECT_EQ(files[1].name, "notes.txt");
    EXPECT_EQ(files[1].mime_type, "text/plain");
}

TEST_F(DroppedFiles, LeavesOutWhatIsNoRegularLocalFile) {
    std::filesystem::create_directories(folder_ / "folder");
    ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder_ / "gone.png", folder_ / "dangling.png");
    const std::vector<std::string> uris{
        uri_of("folder"),      uri_of("pipe"),
        uri_of("missing.png"), uri_of("dangling.png"),
        "file:///dev/zero",    "http://127.0.0.1/picture.png",
        "not a uri",           write("kept.png", png_head),
    };
    EXPECT_EQ(names_of(read_dropped_files(uris)), std::vector<std::string>{"kept.png"});
}

TEST_F(DroppedFiles, ReadsALinkAsTheFileItPointsTo) {
    write("target.png", png_head);
    std::filesystem::create_symlink(folder_ / "target.png", folder_ / "link.png");
    const auto files = read_dropped_files(std::vector<std::string>{uri_of("link.png")});
    ASSERT_EQ(files.size(), 1U);
    EXPECT_EQ(files[0].name, "link.png");
    EXPECT_EQ(files[0].bytes.size(), png_head.size());
}

TEST_F(DroppedFiles, KeepsTheDropWithinItsByteLimit) {
    const std::vector<std::string> uris{write("a.bin", std::string(6, 'a')),
                                        write("b.bin", std::string(5, 'b')),
                                        write("c.bin", std::string(4, 'c')), write("empty.bin", "")};
    // 6 fit, 5 would pass the limit of 10 and are left out, 4 still fit, the empty file too.
    EXPECT_EQ(names_of(read_dropped_files(uris, 10)),
              (std::vector<std::string>{"a.bin", "c.bin", "empty.bin"}));
    EXPECT_EQ(names_of(read_dropped_files(uris, 5)), (std::vector<std::string>{"b.bin", "empty.bin"}));
    EXPECT_GE(dropped_bytes_limit, 32U * 1024 * 1024) << "room for a large photo";
}

TEST(DroppedFilesJson, CarriesNameTypeAndBase64ContentAsData) {
    std::vector<DroppedFile> files{
        {.name = "a\"b</script>.png", .mime_type = "image/png", .bytes = {0x89, 'P', 'N', 'G', 0}},
        {.name = "空.txt", .mime_type = "text/plain", .bytes = {}},
        {.name = "bad \xff name", .mime_type = "application/octet-stream", .bytes = {1, 2, 3, 4, 5, 6, 7}},
    };
    const auto parsed = nlohmann::json::parse(dropped_files_json(std::move(files)));
    EXPECT_EQ(parsed, nlohmann::json::parse(
                          R"([{"name": "a\"b</script>.png", "type": "image/png", "data": "iVBORwA="},
                              {"name": "空.txt", "type": "text/plain", "data": ""},
                              {"name": "bad \ufffd name", "type": "application/octet-stream", "data": "AQIDBAUGBw=="}])"));
    EXPECT_EQ(dropped_files_json({}), "[]");
}

// A large drop is held about once as bytes and once as text while it becomes the event's detail: each
// file's bytes go as soon as they are encoded, and the text is made in one allocation.
TEST(DroppedFilesJson, HoldsALargeDropAboutOnceAsBytesAndOnceAsText) {
    constexpr std::size_t size = 6 * 1024 * 1024;
    std::vector<DroppedFile> files;
    for (int i = 0; i < 2; ++i) {
        files.push_back(
            {.name = "photo.png", .mime_type = "image/png", .bytes = std::vector<std::uint8_t>(size, 7)});
    }
    std::size_t peak = 0;
    std::string text;
    {
        test::AllocationMeter meter;
        text = dropped_files_json(std::move(files));
        peak = meter.peak_bytes();
    }
    EXPECT_GT(text.size(), 2 * size * 4 / 3);
    // The text (its final size) and nothing else at once: the bytes it was made of were held already.
    EXPECT_LT(peak, text.size() + 1024 * 1024) << "took " << peak << " for " << text.size();
}

}  // namespace
}  // namespace tollen::shell
