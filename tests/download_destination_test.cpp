#include "shell/files/download_destination.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "shell/page_scripts.hpp"
#include "tests/node_results.hpp"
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

// The page script that fits a link's download name before the web view carries it in a header line, where
// a line break stops the download and a NUL cuts the name. Run in Node against stand-in elements.
TEST(DownloadNamesScript, FitsTheNameOfTheLinkAClickFollows) {
    if (!test::node_available()) {
        GTEST_SKIP() << "node is not installed";
    }
    using nlohmann::json;
    struct Case {
        json way;     // the elements the click passes, innermost first
        json fitted;  // their download attributes afterwards
    };
    const auto link = [](std::string_view name) { return json{{"tag", "a"}, {"download", name}}; };
    const auto a = json::array;
    const Case cases[] = {
        {a({link("a\nb.png")}), a({"a_b.png"})},
        {a({link("a\rb.png")}), a({"a_b.png"})},
        {a({link(std::string_view("a\0b.png", 7))}), a({"a_b.png"})},
        {a({link("a\r\n\tb\u202Egnp.exe")}), a({"a___b_gnp.exe"})},
        {a({link("Vexa二维码_1700000000000.jpg")}), a({"Vexa二维码_1700000000000.jpg"})},
        {a({json{{"tag", "span"}}, link("in\nlink.png")}), a({nullptr, "in_link.png"})},
        {a({json{{"tag", "area"}, {"download", "map\n.png"}}}), a({"map_.png"})},
        // The innermost link is the one followed, with its own name or none.
        {a({json{{"tag", "a"}}, link("outer\n.png")}), a({nullptr, "outer\n.png"})},
        {a({link("inner\n.png"), link("outer\n.png")}), a({"inner_.png", "outer\n.png"})},
    };
    json ways = json::array();
    for (const auto& test_case : cases) {
        ways.push_back(test_case.way);
    }
    // A link in no document that a script clicks: the name the click meets.
    const auto detached = [](std::string_view tag, std::string_view name, std::string_view how) {
        return json{{"tag", tag}, {"download", name}, {"how", how}};
    };
    const json detached_cases = a({
        detached("a", "a\nb.png", "click"),
        detached("a", std::string_view("nul\0cut.png", 11), "dispatch"),
        detached("area", "map\r.png", "click"),
        detached("a", "plain.png", "click"),
        detached("span", "not\na link", "click"),
    });
    const json detached_fitted = a({"a_b.png", "nul_cut.png", "map_.png", "plain.png", "not\na link"});
    const test::TemporaryFolder folder{"download-names"};
    std::ofstream(folder.path() / "script.js") << page_scripts::download_names;
    std::ofstream(folder.path() / "cases.json") << json{{"ways", ways}, {"detached", detached_cases}}.dump();
    const json results = test::node_results("download_names_harness.js",
                                            {folder.path() / "script.js", folder.path() / "cases.json"});
    ASSERT_TRUE(results.is_object()) << results.dump();
    EXPECT_EQ(results["listeners"], 1);
    ASSERT_EQ(results["results"].size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].way.dump());
        EXPECT_EQ(results["results"][i], cases[i].fitted);
    }
    EXPECT_EQ(results["detached"], detached_fitted);
}

}  // namespace
}  // namespace tollen::shell
