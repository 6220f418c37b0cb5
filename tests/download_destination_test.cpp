/*
 * Tests the functions that name and place downloads. download_file_name cleans a suggested name.
 * reserve_download claims a free name with an empty file, and save_download writes bytes under a
 * name that no existing entry holds. release_download removes a reservation only while it is still
 * the untouched empty file. The cases cover path parts, hidden and control characters, numbered "
 * (n)" names beside existing entries, links, downloads folders reached through links, saves at the
 * same moment, invalid folders and names fitted to the file system's limit. The last test runs the
 * download_names page script in Node and compares the download attributes it leaves.
 */
#include "shell/files/download_destination.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <latch>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shell/page_scripts.hpp"
#include "tests/node_results.hpp"
#include "tests/temporary_folder.hpp"

namespace tollen::shell {
namespace {

// Each test gets a fresh temporary folder. folder_ must stay declared after temporary_: members
// are built in declaration order, and the reference would otherwise bind to a path that does not
// exist yet.
class DownloadDestination : public testing::Test {
protected:
    // Writes the marker text "old", so a test can later prove that an existing file was not
    // overwritten.
    void touch(const std::filesystem::path& path) { std::ofstream(path) << "old"; }

    test::TemporaryFolder temporary_{"downloads"};
    const std::filesystem::path& folder_ = temporary_.path();
};

// Reads a whole file as bytes; a file that cannot be opened gives an empty string.
std::string content_of(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Turns text into the byte vector that save_download takes.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST_F(DownloadDestination, NamesAreTheLastPartNeverHiddenAndWithoutControlCharacters) {
    struct Case {
        const char* suggested;
        const char* expected;
    };
    // Each case pairs a suggested name with its cleaned form. Only the last path part counts,
    // after either slash. Leading dots go, so nothing is hidden, and trailing dots stay. A name
    // left empty or made only of dots becomes download. For ".\n.png" the dot goes and the line
    // feed becomes "_", giving "_.png".
    const Case cases[] = {
        {"Vexa二维码_1700000000000.jpg", "Vexa二维码_1700000000000.jpg"},
        {"../../etc/passwd", "passwd"},
        {"/tmp/elsewhere.png", "elsewhere.png"},
        {"..\\..\\windows.png", "windows.png"},
        {"", "download"},
        {".", "download"},
        {"..", "download"},
        {"...", "download"},
        {"folder/", "download"},
        {".hidden.txt", "hidden.txt"},
        {".hidden-3.bmp", "hidden-3.bmp"},
        {"...dots", "dots"},
        {"folder/.env", "env"},
        {"keeps.inner.dots.", "keeps.inner.dots."},
        {"line\nfeed\ttab\r.txt", "line_feed_tab_.txt"},
        {"\x7f\x01.png", "__.png"},
        {".\n.png", "_.png"},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].suggested);
        // The pure naming function and the reservation below must agree on every case.
        EXPECT_EQ(download_file_name(cases[i].suggested), cases[i].expected);
        // Taken in a folder of its own, so that no case finds another's name.
        const auto folder = folder_ / std::to_string(i);
        const auto reserved = reserve_download(folder, cases[i].suggested);
        ASSERT_TRUE(reserved.has_value()) << reserved.error();
        EXPECT_EQ(reserved->path, folder / cases[i].expected);
        // A reservation leaves a real, empty regular file at the name, so a later reservation
        // finds the name taken.
        EXPECT_TRUE(std::filesystem::is_regular_file(reserved->path));
        EXPECT_EQ(std::filesystem::file_size(reserved->path), 0U) << "the name is taken by an empty file";
    }
}

TEST_F(DownloadDestination, NeverTakesOrReplacesAnExistingEntry) {
    // A second folder outside folder_ holds the target of linked.txt, so a link that was followed
    // would show up as a changed file there.
    const test::TemporaryFolder elsewhere{"elsewhere"};
    touch(folder_ / "converted_1.png");
    touch(folder_ / "converted_1 (1).png");
    std::filesystem::create_directory(folder_ / "archive");
    // This link names an entry that does not exist, yet it still occupies dangling.txt.
    std::filesystem::create_symlink(folder_ / "nowhere", folder_ / "dangling.txt");
    touch(elsewhere.path() / "target.txt");
    std::filesystem::create_symlink(elsewhere.path() / "target.txt", folder_ / "linked.txt");
    touch(folder_ / "partial.zip.wkdownload");  // another download under way

    struct Case {
        const char* suggested;
        const char* expected;
    };
    // converted_1.png and converted_1 (1).png both exist, so the first free number is 2. The
    // directory, the dangling link and the link to a file each count as taken. partial.zip is free
    // itself, but its partial file exists, so it gets (1) as well. The number goes before the
    // extension.
    const Case cases[] = {
        {"converted_1.png", "converted_1 (2).png"}, {"archive", "archive (1)"},
        {"dangling.txt", "dangling (1).txt"},       {"linked.txt", "linked (1).txt"},
        {"partial.zip", "partial (1).zip"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.suggested);
        const auto saved = save_download(folder_, test_case.suggested, bytes_of("new"));
        ASSERT_TRUE(saved.has_value()) << saved.error();
        EXPECT_EQ(*saved, folder_ / test_case.expected);
        EXPECT_EQ(content_of(*saved), "new");
    }
    // The name that was first taken keeps its old content.
    EXPECT_EQ(content_of(folder_ / "converted_1.png"), "old");
    EXPECT_EQ(content_of(elsewhere.path() / "target.txt"), "old") << "a link at the name is never followed";
    // Saving beside a dangling link must not create the link's target.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "nowhere"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "dangling.txt"));
}

// The downloads folder, or a folder on its way, may be a link to another disk: both ways in follow it to
// the folder it names and save there, the link download's reserved name included.
TEST_F(DownloadDestination, SavesThroughADownloadsFolderThatIsALink) {
    // target stands for the real folder on another disk. home/Downloads links to it, link-to-link
    // links to that link, and home-link links to a folder on the way.
    const auto target = folder_ / "other-disk" / "Downloads";
    std::filesystem::create_directories(target);
    std::filesystem::create_directories(folder_ / "home");
    std::filesystem::create_symlink(target, folder_ / "home" / "Downloads");
    std::filesystem::create_symlink(folder_ / "home" / "Downloads", folder_ / "link-to-link");
    std::filesystem::create_symlink(folder_ / "home", folder_ / "home-link");

    struct Case {
        const char* label;
        std::filesystem::path folder;
        std::filesystem::path lands_in;
    };
    const Case cases[] = {
        {"the downloads folder is a link", folder_ / "home" / "Downloads", target},
        {"a link to that link", folder_ / "link-to-link", target},
        {"a folder on the way is a link", folder_ / "home-link" / "Downloads", target},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        const auto saved = save_download(test_case.folder, "photo.bmp", bytes_of("BM kept"));
        ASSERT_TRUE(saved.has_value()) << saved.error();
        // The saved path's parent is the folder the links lead to, not the link, so the caller
        // learns where the file really is.
        EXPECT_EQ(saved->parent_path(), test_case.lands_in);
        EXPECT_EQ(content_of(*saved), "BM kept");
        // Reserving resolves the folder the same way as saving does.
        const auto reserved = reserve_download(test_case.folder, "link.txt");
        ASSERT_TRUE(reserved.has_value()) << reserved.error();
        EXPECT_EQ(reserved->path.parent_path(), test_case.lands_in);
        EXPECT_TRUE(std::filesystem::is_regular_file(reserved->path));
    }
    // Resolving the folder only reads the links and leaves them in place.
    EXPECT_TRUE(std::filesystem::is_symlink(folder_ / "home" / "Downloads")) << "the link stays a link";
}

TEST_F(DownloadDestination, SavesAtTheSameMomentGetNamesOfTheirOwn) {
    constexpr int saves = 8;
    // Each thread waits at the latch until all eight have arrived, so the saves overlap instead of
    // running one after another.
    std::latch start(saves);
    std::vector<std::expected<std::filesystem::path, std::string>> results(saves);
    {
        std::vector<std::jthread> threads;
        for (int i = 0; i < saves; ++i) {
            threads.emplace_back([&, i] {
                start.arrive_and_wait();
                // Each thread writes only its own slot, so results needs no lock.
                results[static_cast<std::size_t>(i)] =
                    save_download(folder_, "x.bmp", bytes_of("save " + std::to_string(i)));
            });
        }
    }
    std::set<std::filesystem::path> names;
    for (int i = 0; i < saves; ++i) {
        const auto& result = results[static_cast<std::size_t>(i)];
        ASSERT_TRUE(result.has_value()) << result.error();
        // Each path holds the bytes of the thread that got it, so no save overwrote another.
        EXPECT_EQ(content_of(*result), "save " + std::to_string(i));
        names.insert(result->filename());
    }
    std::set<std::filesystem::path> expected = {"x.bmp"};
    // The expected names are x.bmp and x (1).bmp up to x (7).bmp: no number is skipped or shared.
    for (int i = 1; i < saves; ++i) {
        expected.insert("x (" + std::to_string(i) + ").bmp");
    }
    EXPECT_EQ(names, expected);
    // Exactly eight entries remain, one per save, so nothing else a save creates is left behind.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(folder_), std::filesystem::directory_iterator()),
        saves)
        << "no temporary file left";
}

TEST_F(DownloadDestination, ReleasesOnlyTheEmptyFileItReserved) {
    struct Case {
        const char* label;
        void (*after_reserving)(const std::filesystem::path&);
        bool removed;
    };
    // After reserving, the file is left empty, written to, or swapped for another empty file; only
    // the untouched reservation may be removed.
    const Case cases[] = {
        {"nothing written", [](const std::filesystem::path&) {}, true},
        {"written since", [](const std::filesystem::path& path) { std::ofstream(path) << "saved"; }, false},
        {"replaced by another file",
         [](const std::filesystem::path& path) {
             // An empty file is made under another name and renamed over the reservation. It has
             // the same name and size but is not the reserved file, so release must leave it.
             const auto other = path.string() + ".other";
             std::ofstream{other};
             std::filesystem::rename(other, path);
         },
         false},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        const auto reserved = reserve_download(folder_, "file.txt");
        ASSERT_TRUE(reserved.has_value()) << reserved.error();
        ASSERT_EQ(reserved->path, folder_ / "file.txt");
        test_case.after_reserving(reserved->path);
        release_download(*reserved);
        EXPECT_EQ(std::filesystem::exists(reserved->path), !test_case.removed);
        // Clears the name so that the next case reserves file.txt itself, which the ASSERT_EQ
        // above requires.
        std::filesystem::remove(reserved->path);
    }
}

TEST_F(DownloadDestination, RefusesADownloadsFolderThatCannotBeOne) {
    // A regular file and a dangling link stand where a downloads folder should be.
    touch(folder_ / "file");
    std::filesystem::create_symlink(folder_ / "missing", folder_ / "dangling");
    struct Case {
        const char* name;
        const char* error;
    };
    const Case cases[] = {{"file", "Not a directory"}, {"dangling", "No such file or directory"}};
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        const auto saved = save_download(folder_ / test_case.name, "photo.bmp", bytes_of("BM"));
        ASSERT_FALSE(saved.has_value());
        // The error names the folder as well as the system's reason, e.g. Not a directory for the
        // plain file.
        EXPECT_NE(saved.error().find((folder_ / test_case.name).string()), std::string::npos)
            << saved.error();
        EXPECT_NE(saved.error().find(test_case.error), std::string::npos) << saved.error();
    }
    // Refusing must neither write into the file nor create the link's missing target.
    EXPECT_EQ(content_of(folder_ / "file"), "old");
    EXPECT_FALSE(std::filesystem::exists(folder_ / "missing"));
}

std::string repeated(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST_F(DownloadDestination, NamesTheFileSystemCannotHoldAreFittedAndCanBeCreated) {
    // The limit leaves room for the partial ending, so the name with that ending added still fits
    // the file system.
    const std::size_t limit = download_name_limit(folder_);
    EXPECT_EQ(limit, 255 - partial_download_ending.size()) << "the usual limit of a Linux file system";
    // The names are too long in one-byte, two-byte and three-byte characters, plus one with a line
    // break. Each is reserved three times, so the numbered copies must fit too.
    for (const std::string& suggested : {repeated("x", 300) + ".png", repeated("é", 130),
                                         repeated("长", 100) + ".jpg", std::string("a\nb.txt")}) {
        SCOPED_TRACE(suggested.substr(0, 12));
        for (int copy = 0; copy < 3; ++copy) {
            const auto reserved = reserve_download(folder_, suggested);
            ASSERT_TRUE(reserved.has_value()) << reserved.error();
            // The fitted name, numbered suffix included, stays within the limit in bytes.
            EXPECT_LE(reserved->path.filename().string().size(), limit);
            // The engine's partial file beside it fits as well.
            const std::string partial = reserved->path.string() + std::string(partial_download_ending);
            ASSERT_TRUE(std::ofstream(partial) << "partial") << partial;
            // Renaming the partial file over the reservation acts out a finished download and
            // keeps the name taken for the next copy.
            std::filesystem::rename(partial, reserved->path);
        }
    }
    // This is the third copy of the 300-x name. The number is kept and x's are dropped to make
    // room: 236 x's plus " (2).png" make 244 bytes.
    EXPECT_TRUE(std::filesystem::exists(folder_ / (repeated("x", 236) + " (2).png")));
    // The line break became an underscore before numbering, so the second copy is a_b (1).txt.
    EXPECT_TRUE(std::filesystem::exists(folder_ / "a_b (1).txt"));
}

// The page script that fits a link's download name before the web view carries it in a header line, where
// a line break stops the download and a NUL cuts the name. Run in Node against stand-in elements.
TEST(DownloadNamesScript, FitsTheNameOfTheLinkAClickFollows) {
    // Without Node the script cannot run, so the test is skipped rather than failed.
    if (!test::node_available()) {
        GTEST_SKIP() << "node is not installed";
    }
    using nlohmann::json;
    struct Case {
        json way;     // the elements the click passes, innermost first
        json fitted;  // their download attributes afterwards
    };
    // The name is taken as a string_view, so a NUL inside it reaches the JSON with its full
    // length.
    const auto link = [](std::string_view name) { return json{{"tag", "a"}, {"download", name}}; };
    const auto a = json::array;
    // \r, \n, NUL, tab and the U+202E override each become one underscore: "a\r\n\tb" plus the
    // override gives "a___b_". A span on the way is left alone (null), and area counts as a link.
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
    // All ways go into one array, so a single harness run checks every case.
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
    // Detached links are fitted whether they are clicked or dispatched to. The span is no link, so
    // its name keeps the line break.
    const json detached_fitted = a({"a_b.png", "nul_cut.png", "map_.png", "plain.png", "not\na link"});
    const test::TemporaryFolder folder{"download-names"};
    std::ofstream(folder.path() / "script.js") << page_scripts::download_names;
    std::ofstream(folder.path() / "cases.json") << json{{"ways", ways}, {"detached", detached_cases}}.dump();
    const json results = test::node_results("download_names_harness.js",
                                            {folder.path() / "script.js", folder.path() / "cases.json"});
    ASSERT_TRUE(results.is_object()) << results.dump();
    // The harness reports that the script added exactly one listener.
    EXPECT_EQ(results["listeners"], 1);
    // One result comes back per case, in case order.
    ASSERT_EQ(results["results"].size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].way.dump());
        EXPECT_EQ(results["results"][i], cases[i].fitted);
    }
    EXPECT_EQ(results["detached"], detached_fitted);
}

}  // namespace
}  // namespace tollen::shell
