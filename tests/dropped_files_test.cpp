/*
 * Tests how dropped URIs become file contents for the page. read_dropped_files reads regular local
 * files, following links, and refuses the rest with a reason while keeping the drop within a total
 * byte limit. check_dropped_file and read_checked_file split the check from the read, so a file
 * changed in between is refused. refused_files_json and dropped_files_json turn the outcome into
 * JSON; the latter carries base64 data and is measured for peak memory. The fixture tests each
 * work in their own temporary folder and build file URIs with GLib.
 */
#include "shell/files/dropped_files.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>

#include "tests/allocation_meter.hpp"
#include "tests/temporary_folder.hpp"

namespace tollen::shell {
namespace {

// folder_ is declared after temporary_, so it binds to the folder's path only once the folder
// exists.
class DroppedFiles : public testing::Test {
protected:
    // Writes the content in binary and returns the file's URI, as a drop would deliver it.
    std::string write(const std::string& name, const std::string& content) {
        std::ofstream(folder_ / name, std::ios::binary) << content;
        return uri_of(name);
    }
    std::string uri_of(const std::string& name) {
        // GLib turns the absolute path into a file URI; the returned string belongs to the caller
        // and is freed with g_free once copied.
        gchar* uri = g_filename_to_uri((folder_ / name).c_str(), nullptr, nullptr);
        std::string text(uri);
        g_free(uri);
        return text;
    }

    test::TemporaryFolder temporary_{"dropped"};
    const std::filesystem::path& folder_ = temporary_.path();
};

// The length 16 is given explicitly because the literal holds NUL bytes that would otherwise end
// the string early.
const std::string png_head("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

std::vector<std::string> names_of(const std::vector<DroppedFile>& files) {
    std::vector<std::string> names;
    for (const auto& file : files) {
        names.push_back(file.name);
    }
    return names;
}

TEST_F(DroppedFiles, ReadsRegularFilesWithTheirOwnNameAndAGuessedType) {
    // The files come back in drop order, each with its name decoded from the URI.
    const std::vector<std::string> uris{write("照片 1.png", png_head), write("notes.txt", "hello")};
    const auto drop = read_dropped_files(uris);
    ASSERT_EQ(drop.files.size(), 2U);
    EXPECT_EQ(drop.files[0].name, "照片 1.png");
    EXPECT_EQ(drop.files[0].mime_type, "image/png");
    EXPECT_EQ(std::string(drop.files[0].bytes.begin(), drop.files[0].bytes.end()), png_head);
    EXPECT_EQ(drop.files[1].name, "notes.txt");
    EXPECT_EQ(drop.files[1].mime_type, "text/plain");
    EXPECT_TRUE(drop.refused.empty());
}

TEST_F(DroppedFiles, RefusesWhatIsNoRegularLocalFileAndSaysWhy) {
    std::filesystem::create_directories(folder_ / "folder");
    // A named pipe exists but is no regular file.
    ASSERT_EQ(::mkfifo((folder_ / "pipe").c_str(), 0600), 0);
    std::filesystem::create_symlink(folder_ / "gone.png", folder_ / "dangling.png");
    // This data address is long enough to show that a refused name is cut to its first 120
    // characters plus an ellipsis.
    const std::string long_address = "data:image/png;base64," + std::string(1000, 'A');
    const std::vector<std::string> uris{
        uri_of("folder"),
        uri_of("pipe"),
        uri_of("missing.png"),
        uri_of("dangling.png"),
        "file:///dev/zero",
        "http://127.0.0.1/picture.png",
        "not a uri",
        long_address,
        write("kept.png", png_head),
    };
    const auto drop = read_dropped_files(uris);
    EXPECT_EQ(names_of(drop.files), std::vector<std::string>{"kept.png"});
    // Refusals keep drop order. Local entries are named by their file name, e.g. zero for
    // /dev/zero, while entries that are not local keep their whole text. A missing file and a
    // dangling link are both unreadable.
    EXPECT_EQ(drop.refused, (std::vector<RefusedFile>{
                                {"folder", DropRefusal::Folder},
                                {"pipe", DropRefusal::NotAFile},
                                {"missing.png", DropRefusal::Unreadable},
                                {"dangling.png", DropRefusal::Unreadable},
                                {"zero", DropRefusal::NotAFile},
                                {"http://127.0.0.1/picture.png", DropRefusal::NotLocal},
                                {"not a uri", DropRefusal::NotLocal},
                                {long_address.substr(0, 120) + "…", DropRefusal::NotLocal},
                            }));
}

TEST_F(DroppedFiles, ReadsALinkAsTheFileItPointsTo) {
    write("target.png", png_head);
    std::filesystem::create_symlink(folder_ / "target.png", folder_ / "link.png");
    // The link is followed for the content, but the dropped name stays the link's own.
    const auto drop = read_dropped_files(std::vector<std::string>{uri_of("link.png")});
    ASSERT_EQ(drop.files.size(), 1U);
    EXPECT_EQ(drop.files[0].name, "link.png");
    EXPECT_EQ(drop.files[0].bytes.size(), png_head.size());
}

TEST_F(DroppedFiles, KeepsTheDropWithinItsByteLimitAndNamesWhatItLeavesOut) {
    const std::vector<std::string> uris{write("a.bin", std::string(6, 'a')),
                                        write("b.bin", std::string(5, 'b')),
                                        write("c.bin", std::string(4, 'c')), write("empty.bin", "")};
    // 6 fit, 5 would pass the limit of 10 and are left out, 4 still fit, the empty file too.
    const auto within_ten = read_dropped_files(uris, 10);
    EXPECT_EQ(names_of(within_ten.files), (std::vector<std::string>{"a.bin", "c.bin", "empty.bin"}));
    EXPECT_EQ(within_ten.refused, (std::vector<RefusedFile>{{"b.bin", DropRefusal::TooLarge}}));
    // With a limit of 5: a.bin's 6 bytes exceed it alone, b.bin's 5 fit exactly, c.bin's 4 would
    // make 9, and the empty file still fits.
    const auto within_five = read_dropped_files(uris, 5);
    EXPECT_EQ(names_of(within_five.files), (std::vector<std::string>{"b.bin", "empty.bin"}));
    EXPECT_EQ(within_five.refused,
              (std::vector<RefusedFile>{{"a.bin", DropRefusal::TooLarge}, {"c.bin", DropRefusal::TooLarge}}));
    EXPECT_GE(dropped_bytes_limit, 32U * 1024 * 1024) << "room for a large photo";
}

// What the page gets is exactly the file that was checked: a change between the check and the end of the
// read refuses the file.
TEST_F(DroppedFiles, AFileThatChangesWhileItIsReadIsRefused) {
    const std::string content = "checked content";
    struct Case {
        const char* label;
        std::function<void(const std::filesystem::path&)> change;
    };
    const auto append = [](std::string more) {
        // Returns a change that appends the given text to the file in binary mode.
        return [more = std::move(more)](const std::filesystem::path& path) {
            std::ofstream(path, std::ios::binary | std::ios::app) << more;
        };
    };
    const Case cases[] = {
        {"grows by one byte", append("x")},
        {"grows by many bytes", append(std::string(100000, 'x'))},
        {"shrinks", [](const std::filesystem::path& path) { std::filesystem::resize_file(path, 3); }},
        {"is written again at the same size",
         [&content](const std::filesystem::path& path) {
             // Opening with in keeps the file from being truncated, so 15 y's overwrite "checked
             // content" in place. The size is unchanged, while content and modification time
             // differ.
             std::ofstream(path, std::ios::binary | std::ios::in) << std::string(content.size(), 'y');
         }},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        write("growing.bin", content);
        const auto path = folder_ / "growing.bin";
        // An old modification time, so that writing it again shows even on a coarse clock.
        std::filesystem::last_write_time(
            path, std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
        // The check comes first and the change follows before the read, so the read must see that
        // the file is no longer the one checked.
        auto checked = check_dropped_file(path.c_str(), dropped_bytes_limit);
        ASSERT_TRUE(checked.has_value());
        test_case.change(path);
        const auto read = read_checked_file(*checked);
        EXPECT_FALSE(read.has_value()) << read->size() << " bytes handed over";
        // The refusal must give Changed as its reason, not some other one.
        EXPECT_TRUE(!read && read.error() == DropRefusal::Changed);
    }
    // A file left alone between check and read comes through whole.
    write("still.bin", content);
    const auto still = check_dropped_file((folder_ / "still.bin").c_str(), dropped_bytes_limit);
    ASSERT_TRUE(still.has_value());
    const auto unchanged = read_checked_file(*still);
    ASSERT_TRUE(unchanged.has_value());
    EXPECT_EQ(std::string(unchanged->begin(), unchanged->end()), content);
}

TEST(RefusedFilesJson, NamesEachFileWithItsReasonAndTheDropsLimit) {
    const std::vector<RefusedFile> refused{
        {"big \"photo\".png", DropRefusal::TooLarge},
        {"pipe", DropRefusal::NotAFile},
        {"folder", DropRefusal::Folder},
        {"gone.png", DropRefusal::Unreadable},
        {"growing.log", DropRefusal::Changed},
        {"http://127.0.0.1/x.png", DropRefusal::NotLocal},
        {"bad \xff name", DropRefusal::Unreadable},
    };
    // The quotes in a name are escaped and a byte that is not UTF-8 becomes U+FFFD, so the output
    // parses as JSON.
    EXPECT_EQ(nlohmann::json::parse(refused_files_json(refused, 1024)),
              nlohmann::json::parse(R"({"limit": 1024, "files": [
                  {"name": "big \"photo\".png", "reason": "too-large"},
                  {"name": "pipe", "reason": "not-a-file"},
                  {"name": "folder", "reason": "folder"},
                  {"name": "gone.png", "reason": "unreadable"},
                  {"name": "growing.log", "reason": "changed"},
                  {"name": "http://127.0.0.1/x.png", "reason": "not-local"},
                  {"name": "bad \ufffd name", "reason": "unreadable"}]})"));
    // Without a limit argument, the reported limit is dropped_bytes_limit.
    EXPECT_EQ(nlohmann::json::parse(refused_files_json({}))["limit"], dropped_bytes_limit);
}

TEST(DroppedFilesJson, CarriesNameTypeAndBase64ContentAsData) {
    std::vector<DroppedFile> files{
        {.name = "a\"b</script>.png", .mime_type = "image/png", .bytes = {0x89, 'P', 'N', 'G', 0}},
        {.name = "空.txt", .mime_type = "text/plain", .bytes = {}},
        {.name = "bad \xff name", .mime_type = "application/octet-stream", .bytes = {1, 2, 3, 4, 5, 6, 7}},
    };
    // The files are moved in, so the function may release each file's bytes once they are encoded.
    const auto parsed = nlohmann::json::parse(dropped_files_json(std::move(files)));
    EXPECT_EQ(parsed, nlohmann::json::parse(
                          R"([{"name": "a\"b</script>.png", "type": "image/png", "data": "iVBORwA="},
                              {"name": "空.txt", "type": "text/plain", "data": ""},
                              {"name": "bad \ufffd name", "type": "application/octet-stream", "data": "AQIDBAUGBw=="}])"));
    // An empty drop gives an empty array.
    EXPECT_EQ(dropped_files_json({}), "[]");
}

// A large drop is held about once as bytes and once as text while it becomes the event's detail: each
// file's bytes go as soon as they are encoded, and the text is made in one allocation.
TEST(DroppedFilesJson, HoldsALargeDropAboutOnceAsBytesAndOnceAsText) {
    // Two files of 6 MiB each make 12 MiB of bytes in all.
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
    // Base64 turns every 3 bytes into 4 characters, so the text is longer than 4/3 of the 12 MiB,
    // that is over 16 MiB.
    EXPECT_GT(text.size(), 2 * size * 4 / 3);
    // The text (its final size) and nothing else at once: the bytes it was made of were held already.
    EXPECT_LT(peak, text.size() + 1024 * 1024) << "took " << peak << " for " << text.size();
}

}  // namespace
}  // namespace tollen::shell
