#include "shell/files/download_destination.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/temporary_folder.hpp"

namespace tollen::shell {
namespace {

class DownloadDestination : public testing::Test {
protected:
    void touch(const std::string& name) { std::ofstream(folder_ / name) << "old"; }

    test::TemporaryFolder temporary_{"downloads"};
    const std::filesystem::path& folder_ = temporary_.path();
};

TEST_F(DownloadDestination, KeepsOnlyTheLastNameOfTheSuggestion) {
    struct Case {
        const char* suggested;
        const char* expected;
    };
    const Case cases[] = {
        {"Vexa二维码_1700000000000.jpg", "Vexa二维码_1700000000000.jpg"},
        {"../../etc/passwd", "passwd"},
        {"/tmp/elsewhere.png", "elsewhere.png"},
        {"..\\..\\windows.png", "windows.png"},
        {"", "download"},
        {".", "download"},
        {"..", "download"},
        {"folder/", "download"},
        {"line\nfeed\ttab\r.txt", "line_feed_tab_.txt"},
        {"\x7f\x01.png", "__.png"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.suggested);
        EXPECT_EQ(unique_download_path(folder_, test_case.suggested, 255), folder_ / test_case.expected);
    }
}

TEST_F(DownloadDestination, NeverNamesAnExistingEntry) {
    touch("converted_1.png");
    touch("converted_1 (1).png");
    std::filesystem::create_directory(folder_ / "archive");
    std::filesystem::create_symlink(folder_ / "nowhere", folder_ / "dangling.txt");

    EXPECT_EQ(unique_download_path(folder_, "converted_1.png", 255), folder_ / "converted_1 (2).png");
    EXPECT_EQ(unique_download_path(folder_, "archive", 255), folder_ / "archive (1)");
    EXPECT_EQ(unique_download_path(folder_, "dangling.txt", 255), folder_ / "dangling (1).txt");
    EXPECT_EQ(std::ifstream(folder_ / "converted_1.png").rdbuf()->sgetc(), 'o');
}

std::string repeated(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST_F(DownloadDestination, NamesTheFileSystemCannotHoldAreFittedAndCanBeCreated) {
    const std::size_t limit = download_name_limit(folder_);
    EXPECT_EQ(limit, 255 - partial_download_ending.size()) << "the usual limit of a Linux file system";
    for (const std::string& suggested : {repeated("x", 300) + ".png", repeated("é", 130),
                                         repeated("长", 100) + ".jpg", std::string("a\nb.txt")}) {
        SCOPED_TRACE(suggested.substr(0, 12));
        for (int copy = 0; copy < 3; ++copy) {
            const auto path = unique_download_path(folder_, suggested, limit);
            ASSERT_TRUE(path.has_value());
            const std::string partial = path->string() + std::string(partial_download_ending);
            ASSERT_TRUE(std::ofstream(partial) << "partial") << partial;
            std::filesystem::rename(partial, *path);
        }
    }
    EXPECT_TRUE(std::filesystem::exists(folder_ / (repeated("x", 236) + " (2).png")));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "a_b (1).txt"));
}

}  // namespace
}  // namespace tollen::shell
