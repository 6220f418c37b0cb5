/*
 * Checks that runtime_folder_variable gives a folder only for a FixedRuntimeFolder mode whose
 * executable path has a parent folder, and that runtime_folder_variable_name holds the fixed
 * variable name. All cases sit in one table run by a single loop, and each failure is tagged with
 * its case name.
 */
#include "context/platform_rules/runtime_install_mode.hpp"

#include <gtest/gtest.h>

namespace tollen::context {
namespace {

TEST(RuntimeInstallMode, OnlyAFixedFolderSetsTheRuntimeVariable) {
    using Path = std::optional<std::filesystem::path>;
    struct Case {
        const char* name;
        RuntimeInstallMode mode;
        Path executable;
        std::optional<std::string> expected;
    };
    // A relative folder is joined to the executable's parent folder, while an absolute one
    // replaces it. An unknown, empty or folderless executable path gives nullopt. The
    // RuntimeInstaller modes here give nullopt even with a usable executable path.
    const Case cases[] = {
        {"relative folder joins the executable's folder", FixedRuntimeFolder{"runtime"},
         Path("/opt/tollen/tollen"), "/opt/tollen/runtime"},
        {"nested relative folder", FixedRuntimeFolder{"lib/webview"}, Path("/opt/tollen/tollen"),
         "/opt/tollen/lib/webview"},
        {"absolute folder replaces it", FixedRuntimeFolder{"/usr/lib/webview"}, Path("/opt/tollen/tollen"),
         "/usr/lib/webview"},
        {"unknown executable", FixedRuntimeFolder{"runtime"}, std::nullopt, std::nullopt},
        {"empty executable path", FixedRuntimeFolder{"runtime"}, Path(""), std::nullopt},
        {"executable without a folder", FixedRuntimeFolder{"runtime"}, Path("tollen"), std::nullopt},
        {"download bootstrapper, silent (this build)",
         RuntimeInstaller{.kind = RuntimeInstaller::Kind::DownloadBootstrapper, .silent = true},
         Path("/opt/tollen/tollen"), std::nullopt},
        {"offline installer",
         RuntimeInstaller{.kind = RuntimeInstaller::Kind::OfflineInstaller, .silent = false},
         Path("/opt/tollen/tollen"), std::nullopt},
        {"skip", RuntimeInstaller{.kind = RuntimeInstaller::Kind::Skip, .silent = false},
         Path("/opt/tollen/tollen"), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(runtime_folder_variable(c.mode, c.executable), c.expected) << c.name;
    }
    // The name is checked outside the table because it does not depend on the mode or the
    // executable.
    EXPECT_EQ(runtime_folder_variable_name, "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER");
}

}  // namespace
}  // namespace tollen::context
