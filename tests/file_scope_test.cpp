/*
 * Tests FileAccessScope, which decides whether a path given as text may be read or written. On
 * success it returns the path the command then acts on; on refusal it returns an error that names
 * the path. A scope is built from the program's access-table items and a resolver that maps each
 * BaseFolder to a folder, and ScopeFolders supplies a temporary home, root and resolver. Later
 * allow_file and allow_folder calls widen the scope one pick at a time. The file also tests
 * WildcardPattern and system_base_folders, which resolves the base folders from the XDG settings
 * of a home.
 */
#include "shell/files/file_scope.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/command_capture.hpp"
#include "tests/scope_folders.hpp"

namespace tollen {
namespace {

namespace fs = std::filesystem;
using shell::FileAccess;
using test::ScopeFolders;

// Every scope here is built from this one list, so a change to the access table shows up first in
// the test below.
const std::vector<shell::ScopePathItem>& program_items() {
    return test::program_access_authority().file_scope_items();
}

// Pins the size and both ends of the item list, and checks that no $RESOURCE item grants writing,
// so the program's own files can only be read.
TEST(FileScopeItems, AreTheThirtySixOfTheAccessTable) {
    const auto& items = program_items();
    ASSERT_EQ(items.size(), 36U);
    EXPECT_EQ(items[0].pattern, "$APPDATA");
    EXPECT_EQ(items[35].pattern, "$RESOURCE/**");
    EXPECT_TRUE(std::ranges::none_of(items, [](const auto& item) {
        return item.pattern.starts_with("$RESOURCE") && item.kind == context::ScopeKind::Write;
    }));
}

class FileScopeTest : public ::testing::Test {
protected:
    // The links cover each way a path can leave Downloads or stay inside it: a folder link and a
    // file link pointing outside, and a link to a sibling inside. There are dangling links with an
    // absolute target outside and a relative target inside, and a two-link loop.
    FileScopeTest() {
        fs::create_symlink(folders.root() / "outside", folders.home() / "Downloads/escape");
        fs::create_symlink(folders.root() / "outside/secret.txt", folders.home() / "Downloads/secret-link");
        fs::create_symlink(folders.home() / "Downloads/sub", folders.home() / "Downloads/inner");
        fs::create_symlink(folders.root() / "outside/missing.png", folders.home() / "Downloads/dangling-out");
        fs::create_symlink("missing.png", folders.home() / "Downloads/dangling-in");
        fs::create_symlink("loop-b", folders.home() / "Downloads/loop-a");
        fs::create_symlink("loop-a", folders.home() / "Downloads/loop-b");
        // old.png exists so that the case-variant test below has a real picked file to match.
        ScopeFolders::write(folders.home() / "Desktop/old.png", "old");
        // Names holding "[" and "*" are picked so that the tests can show a pick is matched
        // literally, not as a wildcard.
        EXPECT_TRUE(scope.allow_file(folders.home() / "Desktop/[a].png"));
        EXPECT_TRUE(scope.allow_file(folders.home() / "Desktop/*.png"));
        EXPECT_TRUE(scope.allow_file(folders.home() / "Desktop/old.png"));
        // The false makes this pick non-recursive: it covers direct entries of the folder and
        // nothing deeper.
        EXPECT_TRUE(scope.allow_folder(folders.home() / "Desktop/folder", false));
    }

    ScopeFolders folders;
    // The fixture builds folders before scope, because members are built in declaration order and
    // the resolver comes from folders.
    shell::FileAccessScope scope{program_items(), folders.resolver()};
};

struct ScopeCase {
    const char* label;
    // folders.expand turns the placeholder into the real temporary root before each check.
    const char* path;  // "{root}" stands for the temporary root
    FileAccess access;
    bool allowed;
    // The case compares this against check's result only when the check passes. Null means the
    // result is not compared at all.
    const char* acted_on = nullptr;  // the path the command then touches, when it differs
};

// Each case runs check and compares the outcome with allowed. When acted_on is set, the case also
// checks that the returned path has links resolved, dot names removed and separators normalised.
// For example, ".../Downloads/./sub/./x.png" must come back as ".../Downloads/sub/x.png".
TEST_F(FileScopeTest, AttackAndEdgeCases) {
    constexpr auto W = FileAccess::Write;
    constexpr auto R = FileAccess::Read;
    const ScopeCase cases[] = {
        {"new file directly in Downloads", "{root}/home/Downloads/new.png", W, true},
        {"existing file in Downloads", "{root}/home/Downloads/existing.png", W, true},
        {"deep new file in Downloads", "{root}/home/Downloads/a/b/c/new.png", W, true},
        {"the Downloads folder itself", "{root}/home/Downloads", W, true},
        {"trailing separator", "{root}/home/Downloads/", W, true},
        {"dot names", "{root}/home/Downloads/./sub/./x.png", W, true, "{root}/home/Downloads/sub/x.png"},
        {"application data", "{root}/home/.local/share/org.tollen.app/state.json", W, true},
        {"pictures", "{root}/home/Pictures/p.jpg", W, true},
        {"sibling folder", "{root}/home/Downloads-evil/x.png", W, false},
        {"home itself", "{root}/home/x.png", W, false},
        {"desktop, never picked", "{root}/home/Desktop/new.png", W, false},
        {"parent name", "{root}/home/Downloads/../x.png", W, false},
        {"parent name into an allowed folder", "{root}/home/Downloads/sub/../existing.png", W, false},
        {"parent name with backslashes", "{root}/home/Downloads\\..\\x.png", W, false},
        {"encoded parent name in a file URL", "file://{root}/home/Downloads/%2e%2e/x.png", W, false},
        {"literal %2e%2e folder stays inside", "{root}/home/Downloads/%2e%2e/x.png", W, true},
        {"symlinked folder escaping Downloads", "{root}/home/Downloads/escape/x.png", W, false},
        {"symlinked folder escaping, reading", "{root}/home/Downloads/escape/secret.txt", R, false},
        {"symlinked file escaping Downloads", "{root}/home/Downloads/secret-link", W, false},
        {"symlink inside Downloads", "{root}/home/Downloads/inner/x.png", W, true,
         "{root}/home/Downloads/sub/x.png"},
        {"dangling symlink pointing outside", "{root}/home/Downloads/dangling-out", W, false},
        {"dangling symlink pointing inside", "{root}/home/Downloads/dangling-in", W, true,
         "{root}/home/Downloads/missing.png"},
        {"symlink loop cannot be followed", "{root}/home/Downloads/loop-a", R, false},
        {"path below a symlink loop", "{root}/home/Downloads/loop-a/x.png", W, false},
        {"symlinked Documents folder", "{root}/home/Documents/report.pdf", W, true,
         "{root}/real-docs/report.pdf"},
        {"Documents by its real path", "{root}/real-docs/report.pdf", W, true},
        {"ASCII case variant of the folder", "{root}/home/DOWNLOADS/new.png", W, true},
        {"ASCII case variant of a picked file", "{root}/home/Desktop/OLD.PNG", W, true},
        {"backslash separators", "{root}/home/Downloads\\new.png", W, true, "{root}/home/Downloads/new.png"},
        {"picked file with brackets", "{root}/home/Desktop/[a].png", W, true},
        {"brackets are not a set", "{root}/home/Desktop/a.png", W, false},
        {"picked file with a star", "{root}/home/Desktop/*.png", W, true},
        {"a star in a picked name is no wildcard", "{root}/home/Desktop/x.png", W, false},
        {"picked folder: direct entry", "{root}/home/Desktop/folder/x.png", W, true},
        {"picked folder: deeper entry", "{root}/home/Desktop/folder/a/x.png", W, false},
        {"file URL", "file://{root}/home/Downloads/u.png", W, true, "{root}/home/Downloads/u.png"},
        {"file URL with localhost", "file://localhost{root}/home/Downloads/u.png", W, true,
         "{root}/home/Downloads/u.png"},
        {"file URL with a percent-encoded space", "FILE://{root}/home/Downloads/a%20b.png", W, true,
         "{root}/home/Downloads/a b.png"},
        {"file URL of another host", "file://server{root}/home/Downloads/u.png", W, false},
        {"file URL with an encoded NUL", "file://{root}/home/Downloads/a%00b.png", W, false},
        {"http URL", "http://example.com/x.png", R, false},
        {"https URL into an allowed folder name", "https://x{root}/home/Downloads/x.png", R, false},
        {"resource file, reading", "{root}/app/res.txt", R, true},
        {"resource folder, reading", "{root}/app", R, true},
        {"resource deep file, reading", "{root}/app/sub/deep.txt", R, true},
        {"resource file, writing", "{root}/app/res.txt", W, false},
        {"resource new file, writing", "{root}/app/new.txt", W, false},
        {"relative path", "home/Downloads/x.png", W, false},
        {"empty path", "", R, false},
        {"the root folder", "/", R, false},
    };
    // All cases run in one test, so SCOPED_TRACE tags each failure with its label and expanded
    // path.
    for (const auto& test_case : cases) {
        const std::string path = folders.expand(test_case.path);
        SCOPED_TRACE(std::string(test_case.label) + ": " + path);
        const auto result = scope.check(path, test_case.access);
        // The failure output shows the granted path or the refusal message, whichever check
        // returned.
        EXPECT_EQ(result.has_value(), test_case.allowed)
            << (result ? result->string() : result.error().message);
        if (result && test_case.acted_on != nullptr) {
            EXPECT_EQ(result->string(), folders.expand(test_case.acted_on));
        }
        if (!result && !path.empty()) {
            EXPECT_NE(result.error().message.find(path.substr(0, 20)), std::string::npos)
                << "the error names the path: " << result.error().message;
        }
    }
}

// The two checks cover both kinds of access, because the NUL must be refused before any scope rule
// is looked at.
TEST_F(FileScopeTest, APathHoldingANulIsRefused) {
    // The system reads a path only up to its NUL: "a\0b.png" would act on "a", which was never tested.
    const std::string path = folders.expand("{root}/home/Downloads/a") + std::string(1, '\0') + "b.png";
    EXPECT_FALSE(scope.check(path, FileAccess::Write));
    EXPECT_FALSE(scope.check(path, FileAccess::Read));
}

// A path with ".." is refused with a message that names "..", not with the generic forbidden-path
// message, so a page can tell a malformed path from an out-of-scope one.
TEST_F(FileScopeTest, ParentNamesHaveTheirOwnError) {
    const auto result = scope.check(folders.expand("{root}/home/Downloads/../x"), FileAccess::Read);
    ASSERT_FALSE(result.has_value());
    EXPECT_NE(result.error().message.find(".."), std::string::npos);
    EXPECT_EQ(result.error().message.find("forbidden"), std::string::npos);
}

// This mirrors a save dialog. The file is picked before it exists, and the pick must still hold
// once the file has been created.
TEST_F(FileScopeTest, SaveThenWritePassesForNewAndExistingFiles) {
    const fs::path fresh = folders.home() / "Desktop/fresh.png";
    const fs::path existing = folders.home() / "Desktop/folder/a/existing.png";
    // existing lies two levels under the non-recursive Desktop/folder pick, so it is out of scope
    // until it is picked by itself.
    ScopeFolders::write(existing, "old");
    ASSERT_FALSE(scope.check(fresh.string(), FileAccess::Write));
    ASSERT_FALSE(scope.check(existing.string(), FileAccess::Write));

    ASSERT_TRUE(scope.allow_file(fresh));
    ASSERT_TRUE(scope.allow_file(existing));
    EXPECT_TRUE(scope.check(fresh.string(), FileAccess::Write));
    EXPECT_TRUE(scope.check(existing.string(), FileAccess::Write));
    ScopeFolders::write(fresh, "now it exists");
    EXPECT_TRUE(scope.check(fresh.string(), FileAccess::Write));
    // A pick covers only its own name: a sibling written right after is still refused.
    EXPECT_FALSE(scope.check((folders.home() / "Desktop/fresh2.png").string(), FileAccess::Write));
}

// The pick is made through a folder link. Both the link path and the real path must then pass,
// while other files in the real folder stay refused.
TEST_F(FileScopeTest, APickedFileUnderASymlinkedFolderPassesInBothForms) {
    const fs::path through_link = folders.home() / "Desktop/docs";
    fs::create_directory_symlink(folders.root() / "outside", through_link);
    ASSERT_TRUE(scope.allow_file(through_link / "picked.png"));
    EXPECT_TRUE(scope.check((through_link / "picked.png").string(), FileAccess::Write));
    EXPECT_TRUE(scope.check((folders.root() / "outside/picked.png").string(), FileAccess::Write));
    EXPECT_FALSE(scope.check((folders.root() / "outside/secret.txt").string(), FileAccess::Read));
}

// A recursive pick covers the folder itself and any depth below it. The sibling "outside-2" shares
// the text prefix "outside" but is a different path component, so it is refused.
TEST_F(FileScopeTest, RecursiveFolderPicksCoverEverythingBelow) {
    ASSERT_TRUE(scope.allow_folder(folders.root() / "outside", true));
    EXPECT_TRUE(scope.check((folders.root() / "outside").string(), FileAccess::Write));
    EXPECT_TRUE(scope.check((folders.root() / "outside/a/b/c.txt").string(), FileAccess::Write));
    EXPECT_FALSE(scope.check((folders.root() / "outside-2/c.txt").string(), FileAccess::Write));
}

// The resolver gets Download as an argument here, and the checks show the result: Downloads paths
// are refused while Pictures paths still pass. A folder the resolver cannot give grants nothing
// instead of making the whole scope fail.
TEST(FileScope, AFolderThatCannotBeDeterminedAllowsNothing) {
    ScopeFolders folders;
    shell::FileAccessScope scope{program_items(), folders.resolver({shell::BaseFolder::Download})};
    EXPECT_FALSE(scope.check((folders.home() / "Downloads/x.png").string(), FileAccess::Write));
    EXPECT_TRUE(scope.check((folders.home() / "Pictures/x.png").string(), FileAccess::Write));
}

TEST(FileScope, FoldersAreResolvedAtEachTest) {
    ScopeFolders folders;
    fs::path downloads = folders.home() / "Downloads";
    // The resolver captures downloads by reference, so reassigning the variable changes what the
    // scope sees on its next check.
    shell::FileAccessScope scope{program_items(),
                                 [&downloads](shell::BaseFolder folder) -> std::optional<fs::path> {
                                     if (folder == shell::BaseFolder::Download) {
                                         return downloads;
                                     }
                                     return std::nullopt;
                                 }};
    // The target is refused while Downloads is the home folder. It passes once downloads points at
    // "outside", which shows the scope resolves folders on each check, not once when it is built.
    const auto target = (folders.root() / "outside/x.png").string();
    EXPECT_FALSE(scope.check(target, FileAccess::Write));
    downloads = folders.root() / "outside";
    EXPECT_TRUE(scope.check(target, FileAccess::Write));
}

// If the base folder "dl[x]" were compiled as a pattern, its bracket set would also match "dlx".
// The refused check on dlx shows the folder name is escaped.
TEST(FileScope, BaseFolderWithWildcardCharactersIsTakenLiterally) {
    ScopeFolders folders;
    const fs::path odd = folders.root() / "dl[x]";
    fs::create_directories(odd);
    fs::create_directories(folders.root() / "dlx");
    shell::FileAccessScope scope{
        program_items(), [&odd](shell::BaseFolder folder) -> std::optional<fs::path> {
            return folder == shell::BaseFolder::Download ? std::optional(odd) : std::nullopt;
        }};
    EXPECT_TRUE(scope.check((odd / "a.png").string(), FileAccess::Write));
    EXPECT_FALSE(scope.check((folders.root() / "dlx/a.png").string(), FileAccess::Write));
}

// Sets an environment variable for one scope and puts the old value back.
class EnvironmentOverride {
public:
    // Only the pointer name_ is kept, so name must outlive the object; every caller here passes a
    // string literal.
    EnvironmentOverride(const char* name, const fs::path& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        // The new value is set only after the old one has been saved, so the destructor can
        // restore it exactly.
        setenv(name, value.c_str(), 1);
    }
    // When there was no old value (old_ is empty), the variable is removed instead of being set to
    // an empty string, so the environment is left as it was found.
    ~EnvironmentOverride() {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }
    // Copying is deleted so that only one object restores a given variable.
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The Linux base folders come from the XDG locations of a (temporary) home. GLib caches them per
// process, so the check runs in a fresh process with its environment set first.
TEST(SystemBaseFoldersDeathTest, FollowTheXdgFolders) {
    // In the threadsafe style the child process runs the test again from the start, so the
    // environment overrides are in place before GLib reads any setting in that child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScopeFolders folders;
    const fs::path config = folders.home() / ".config";
    fs::create_directories(config);
    // The settings file names Download and Pictures only, so Documents must stay unresolved.
    ScopeFolders::write(config / "user-dirs.dirs",
                        "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                        "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n");
    const EnvironmentOverride home("HOME", folders.home());
    const EnvironmentOverride config_home("XDG_CONFIG_HOME", config);
    const EnvironmentOverride data_home("XDG_DATA_HOME", folders.home() / ".local/share");
    // The check runs only in the child. std::exit does not run the destructors of local objects,
    // so the child removes its temporary tree itself before it exits.
    const auto expected = [&folders] {
        const auto resolve = shell::system_base_folders("org.tollen.app");
        const bool right =
            resolve(shell::BaseFolder::AppData) == folders.home() / ".local/share/org.tollen.app" &&
            resolve(shell::BaseFolder::Download) == folders.home() / "Downloads" &&
            resolve(shell::BaseFolder::Picture) == folders.home() / "Pictures" &&
            !resolve(shell::BaseFolder::Document).has_value() &&
            resolve(shell::BaseFolder::Resource) == fs::read_symlink("/proc/self/exe").parent_path();
        std::error_code ignored;
        fs::remove_all(folders.root(), ignored);
        std::exit(right ? 0 : 1);
    };
    EXPECT_EXIT(expected(), ::testing::ExitedWithCode(0), "");
}

// Without an XDG download folder the scope's $DOWNLOAD and the page's link downloads both use the
// home's "Downloads", so a file the page downloads lands where the scope lets it write.
TEST(SystemBaseFoldersDeathTest, WithoutAnXdgDownloadFolderDownloadsIsTheHomesDownloads) {
    // No user-dirs.dirs file is written here, so every XDG user folder is unset.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScopeFolders folders;
    const fs::path config = folders.home() / ".config";
    fs::create_directories(config);
    const EnvironmentOverride home("HOME", folders.home());
    const EnvironmentOverride config_home("XDG_CONFIG_HOME", config);
    const auto expected = [&folders] {
        const auto resolve = shell::system_base_folders("org.tollen.app");
        // Both the scope's Download folder and user_download_folder must fall back to the home's
        // Downloads, while Pictures has no fallback and stays unresolved.
        const bool right = shell::user_download_folder() == folders.home() / "Downloads" &&
                           resolve(shell::BaseFolder::Download) == folders.home() / "Downloads" &&
                           !resolve(shell::BaseFolder::Picture).has_value();
        std::error_code ignored;
        fs::remove_all(folders.root(), ignored);
        std::exit(right ? 0 : 1);
    };
    EXPECT_EXIT(expected(), ::testing::ExitedWithCode(0), "");
}

// These cases fix the match rules. "*" and "?" never cross a separator, and "*" matches a leading
// dot. "**" must span at least one whole component at the end of a pattern but may span none in
// the middle. Backslashes count as slashes on both sides. ASCII letters fold by default, also
// inside ranges, while bytes outside ASCII are compared exactly. A "]" or "[" right after the
// opening bracket is a literal.
TEST(WildcardPattern, MatchesNamesSeparatorsAndCase) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    const Case cases[] = {
        {"/d/*", "/d/a.png", true},
        {"/d/*", "/d/a/b.png", false},
        {"/d/*", "/d", false},
        {"/d/*", "/d/.hidden", true},
        {"/d/**", "/d/a/b/c", true},
        {"/d/**", "/d", false},
        {"/d/**/x", "/d/x", true},
        {"/d/**/x", "/d/a/b/x", true},
        {"/d/**/x", "/d/a/b/y", false},
        {"/d/?.png", "/d/a.png", true},
        {"/d/?.png", "/d/ab.png", false},
        {"/d/?", "/d//", false},
        {"/D/A.PNG", "/d/a.png", true},
        {"/d/\xC3\x84", "/d/\xC3\xA4", false},
        {"/d/a", "\\d\\a", true},
        {"\\d\\*", "/d/a", true},
        {"/d/[ab].png", "/d/b.png", true},
        {"/d/[!ab].png", "/d/b.png", false},
        {"/d/[a-c].png", "/d/B.png", true},
        {"/d/[[].png", "/d/[.png", true},
        {"/d/[]].png", "/d/].png", true},
        {"/d/*.png", "/d/a/.png", false},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(std::string(test_case.pattern) + " ~ " + test_case.path);
        const auto pattern = shell::WildcardPattern::compile(test_case.pattern);
        ASSERT_TRUE(pattern.has_value()) << pattern.error();
        EXPECT_EQ(pattern->matches(test_case.path), test_case.matches);
    }
    // With fold_ascii_case turned off, "/D/a" no longer matches "/d/a", so case folding is the
    // only reason the "/D/A.PNG" case above passes.
    const auto exact = shell::WildcardPattern::compile("/D/a");
    EXPECT_FALSE(exact->matches("/d/a", {.fold_ascii_case = false}));
}

TEST(WildcardPattern, RejectsInvalidPatternsAndEscapesLiterally) {
    // An unclosed bracket is refused, and so is "**" that is not a whole path component.
    EXPECT_FALSE(shell::WildcardPattern::compile("/d/[ab"));
    EXPECT_FALSE(shell::WildcardPattern::compile("/d/a**"));
    const std::string name = "/d/[x]*?.png";
    // escape_wildcards turns every "[", "]", "*" and "?" of the name into a literal, so the
    // compiled pattern matches the name itself and nothing the wildcards would have allowed.
    const auto escaped = shell::WildcardPattern::compile(shell::escape_wildcards(name));
    ASSERT_TRUE(escaped.has_value());
    EXPECT_TRUE(escaped->matches(name));
    EXPECT_FALSE(escaped->matches("/d/x*?.png"));
    EXPECT_FALSE(escaped->matches("/d/[x]ab.png"));
}

// Ten stars and a final "b" against 200 "a" characters: a matcher that backtracks over every split
// of the text would take far too long, so this test passes only if matching stays close to linear.
TEST(WildcardPattern, StaysFastOnPathologicalPatterns) {
    const auto pattern = shell::WildcardPattern::compile("/*a*a*a*a*a*a*a*a*a*a*b");
    ASSERT_TRUE(pattern.has_value());
    EXPECT_FALSE(pattern->matches("/" + std::string(200, 'a')));
}

}  // namespace
}  // namespace tollen
