/*
 * Tests where the web view keeps its data and how data from an earlier run is moved there. The
 * first test checks, with a real FileAccessScope, that the new data and cache folders lie outside
 * the page's reach while the old folder lies inside it. The second runs a table of starting folder
 * trees through migrate_web_view_data twice and compares the resulting trees. The third shows a
 * failed migration reporting the folder and leaving the old data in place.
 */
#include "shell/files/web_view_folders.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "shell/files/file_scope.hpp"
#include "tests/command_capture.hpp"
#include "tests/scope_folders.hpp"

namespace tollen {
namespace {

namespace fs = std::filesystem;
using test::ScopeFolders;

std::string read(const fs::path& file) {
    std::ifstream stream(file);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// Every regular file below `folder`, by relative path, with its content.
std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    if (!fs::exists(folder)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[fs::relative(entry.path(), folder).string()] = read(entry.path());
        }
    }
    return files;
}

// Creates each file's parent folders first, so names with slashes such as "storage/salt" build
// nested trees.
void write_tree(const fs::path& folder, const std::map<std::string, std::string>& files) {
    for (const auto& [name, content] : files) {
        fs::create_directories((folder / name).parent_path());
        ScopeFolders::write(folder / name, content);
    }
}

TEST(WebViewFolders, LieOutsideEveryBaseFolderOfTheFileScope) {
    ScopeFolders folders;
    const auto chosen = shell::web_view_folders({.data_home = folders.home() / ".local/share",
                                                 .state_home = folders.home() / ".local/state",
                                                 .cache_home = folders.home() / ".cache"},
                                                "org.tollen.app");
    const shell::FileAccessScope scope(test::program_access_authority().file_scope_items(),
                                       folders.resolver());

    // The folder earlier runs used is $APPDATA itself: the page could write over the stored histories.
    EXPECT_EQ(chosen.legacy_data, folders.resolver()(shell::BaseFolder::AppData));
    EXPECT_TRUE(scope.check((chosen.legacy_data / "storage/salt").string(), shell::FileAccess::Write));

    // Both the stored files and the data folder itself are denied for reading and for writing; the
    // cache entry is checked the same way.
    for (const auto& stored : {chosen.data / "storage/salt", chosen.data / "mediakeys/v1/salt", chosen.data,
                               chosen.cache / "WebKitCache/Version 17/salt"}) {
        SCOPED_TRACE(stored.string());
        EXPECT_FALSE(scope.check(stored.string(), shell::FileAccess::Write));
        EXPECT_FALSE(scope.check(stored.string(), shell::FileAccess::Read));
    }
    // The data goes under the state home, not the data home that backs $APPDATA.
    EXPECT_EQ(chosen.data, folders.home() / ".local/state/org.tollen.app/webview");
}

TEST(WebViewFolders, MigrationMovesAnEarlierRunsDataOnceAndLeavesTheRest) {
    const std::map<std::string, std::string> stored = {
        {"storage/salt", "storage salt"},
        {"storage/3f/LocalStorage/localstorage.sqlite3", "history"},
        {"mediakeys/v1/salt", "media salt"},
    };
    // legacy, gathering and target are the trees before migration; legacy_after and target_after
    // are what the old and new folders must hold afterwards.
    struct Case {
        const char* name;
        std::map<std::string, std::string> legacy;     // before
        std::map<std::string, std::string> gathering;  // an interrupted earlier move
        std::map<std::string, std::string> target;     // already in place
        std::map<std::string, std::string> legacy_after;
        std::map<std::string, std::string> target_after;
    };
    std::map<std::string, std::string> with_user_file = stored;
    with_user_file["picture.png"] = "the page's own file";
    std::map<std::string, std::string> half_moved_legacy = {{"mediakeys/v1/salt", "media salt"}};
    std::map<std::string, std::string> half_moved_gathering = {
        {"storage/salt", "storage salt"},
        {"storage/3f/LocalStorage/localstorage.sqlite3", "history"},
        {"mediakeys/v1/sa", "a copy cut short"},
    };
    // In the first case only the web view's stored entries move and picture.png stays. When the
    // target already exists, nothing is moved and both folders are left as they were.
    const Case cases[] = {
        {"a first start after an earlier run",
         with_user_file,
         {},
         {},
         {{"picture.png", "the page's own file"}},
         stored},
        {"the new folder exists already",
         stored,
         {},
         {{"storage/salt", "new"}},
         stored,
         {{"storage/salt", "new"}}},
        {"no earlier run", {}, {}, {}, {}, {}},
        {"an earlier folder without stored data", {{"picture.png", "x"}}, {}, {}, {{"picture.png", "x"}}, {}},
        {"a move cut short is finished", half_moved_legacy, half_moved_gathering, {}, {}, stored},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        ScopeFolders folders;
        const fs::path legacy = folders.root() / "data/org.tollen.app";
        const fs::path target = folders.root() / "state/org.tollen.app/webview";
        // The gathering folder is the target's sibling with ".moving" appended, for example
        // webview.moving.
        fs::path gathering = target;
        gathering += ".moving";
        write_tree(legacy, test_case.legacy);
        write_tree(gathering, test_case.gathering);
        write_tree(target, test_case.target);

        ASSERT_TRUE(shell::migrate_web_view_data(legacy, target));
        EXPECT_EQ(contents(legacy), test_case.legacy_after);
        EXPECT_EQ(contents(target), test_case.target_after);
        EXPECT_FALSE(fs::exists(gathering));
        // Without stored data nothing is made: the web view creates its folder itself.
        EXPECT_EQ(fs::exists(target), !test_case.target_after.empty());

        // Once moved, a second start changes nothing.
        ASSERT_TRUE(shell::migrate_web_view_data(legacy, target));
        EXPECT_EQ(contents(target), test_case.target_after);
    }
}

TEST(WebViewFolders, MigrationReportsAFolderItCannotCreate) {
    ScopeFolders folders;
    const fs::path legacy = folders.root() / "data/org.tollen.app";
    write_tree(legacy, {{"storage/salt", "salt"}});
    // The target's parent is a file: nothing can be made there, and the data stays where it was.
    ScopeFolders::write(folders.root() / "state", "not a folder");
    // The error text names the state folder, and the legacy tree is unchanged.
    const auto moved = shell::migrate_web_view_data(legacy, folders.root() / "state/org.tollen.app/webview");
    ASSERT_FALSE(moved);
    EXPECT_NE(moved.error().find("state"), std::string::npos);
    EXPECT_EQ(contents(legacy), (std::map<std::string, std::string>{{"storage/salt", "salt"}}));
}

}  // namespace
}  // namespace tollen
