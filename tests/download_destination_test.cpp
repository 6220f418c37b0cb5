#include "shell/gtk/download_destination.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/temporary_folder.hpp"

namespace tollen::shell::gtk {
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
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.suggested);
        EXPECT_EQ(unique_download_path(folder_, test_case.suggested), folder_ / test_case.expected);
    }
}

TEST_F(DownloadDestination, NeverNamesAnExistingEntry) {
    touch("converted_1.png");
    touch("converted_1 (1).png");
    std::filesystem::create_directory(folder_ / "archive");
    std::filesystem::create_symlink(folder_ / "nowhere", folder_ / "dangling.txt");

    EXPECT_EQ(unique_download_path(folder_, "converted_1.png"), folder_ / "converted_1 (2).png");
    EXPECT_EQ(unique_download_path(folder_, "archive"), folder_ / "archive (1)");
    EXPECT_EQ(unique_download_path(folder_, "dangling.txt"), folder_ / "dangling (1).txt");
    EXPECT_EQ(std::ifstream(folder_ / "converted_1.png").rdbuf()->sgetc(), 'o');
}

}  // namespace
}  // namespace tollen::shell::gtk
