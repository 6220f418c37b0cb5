#include "shell/files/file_names.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include "tests/temporary_folder.hpp"

namespace tollen::shell {
namespace {

std::string repeated(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// True when `text` is whole UTF-8 characters: no character is cut at either end.
bool whole_characters(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE;
}

TEST(FileNames, AreCutInWholeCharactersKeepingTheExtension) {
    struct Case {
        std::string name;
        std::string suffix;
        std::size_t max_bytes;
        std::string expected;
    };
    const Case cases[] = {
        {"short.png", "", 20, "short.png"},
        {"short.png", " (1)", 20, "short (1).png"},
        {repeated("x", 300) + ".png", "", 244, repeated("x", 240) + ".png"},
        {repeated("x", 300) + ".png", " (12)", 244, repeated("x", 235) + " (12).png"},
        // é is two bytes, 长 three: a character that would pass the limit is left out whole.
        {repeated("é", 130), "", 244, repeated("é", 122)},
        {repeated("é", 130), "", 243, repeated("é", 121)},
        {repeated("长", 100) + ".jpg", "", 244, repeated("长", 80) + ".jpg"},
        {repeated("长", 100) + ".jpg", " (1)", 244, repeated("长", 78) + " (1).jpg"},
        {repeated("😀", 70), "", 21, repeated("😀", 5)},
        // An extension that leaves no room before it is cut with the rest of the name.
        {"a." + repeated("b", 300), "", 244, "a." + repeated("b", 242)},
        {"长." + repeated("b", 250), " (1)", 20, "长." + repeated("b", 12) + " (1)"},
        {".hidden" + repeated("x", 300), "", 10, ".hiddenxxx"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name.substr(0, 12) + " " + test_case.suffix + " " +
                     std::to_string(test_case.max_bytes));
        const auto fitted = fit_file_name(test_case.name, test_case.suffix, test_case.max_bytes);
        EXPECT_EQ(fitted, test_case.expected);
        EXPECT_LE(fitted.size(), test_case.max_bytes);
        EXPECT_TRUE(whole_characters(fitted));
    }
}

// The characters the web view replaces in a download's name: Unicode's control and format characters.
TEST(FileNames, ControlAndFormatCharactersBecomeUnderscores) {
    struct Case {
        std::string name;
        std::string expected;
    };
    const Case cases[] = {
        {std::string("line\nfeed\ttab\r\x7f\x01\0.txt", 21), "line_feed_tab____.txt"},
        {"a\u0085b\u009f.png", "a_b_.png"},                    // C1 controls
        {"photo\u202Egnp.exe", "photo_gnp.exe"},               // right-to-left override
        {"a\u200Eb\u2066c\u2069d\u061C.png", "a_b_c_d_.png"},  // bidirectional marks and isolates
        {"zero\u200Bwidth\uFEFF\u00AD.png", "zero_width__.png"},
        {"图片 1 (é).png", "图片 1 (é).png"},
        {"e\u0301\u2028.png", "e\u0301\u2028.png"},  // a combining mark and a line separator are no controls
        {"bad\xff\xc3.png", "bad\xff\xc3.png"},      // bytes that are not UTF-8 stay
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.expected);
        EXPECT_EQ(without_control_characters(test_case.name), test_case.expected);
    }
}

TEST(FileNames, TheLimitIsTheFileSystemsOwn) {
    const test::TemporaryFolder folder{"names"};
    EXPECT_EQ(name_limit(folder.path()), usual_name_limit);
    EXPECT_EQ(name_limit(folder.path() / "missing"), usual_name_limit);
}

}  // namespace
}  // namespace tollen::shell
