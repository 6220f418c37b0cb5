/*
 * Tests StoreLock, the per-store lock file. store_lock_path puts running.lock beside the webview
 * folder, in its parent. A second take while the first lock lives is refused as Held. Paths that
 * cannot be a lock file are refused as Unavailable, with the parent folder named in the message.
 */
#include "shell/files/store_lock.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "tests/temporary_folder.hpp"

namespace tollen::shell {
namespace {

using Refusal = StoreLock::Refusal;

TEST(StoreLock, OneHolderAtATimeAndFreeAgainOnceTheHolderIsGone) {
    test::TemporaryFolder folder("store-lock");
    const auto path = store_lock_path(folder.path() / "state" / "app.tollen.desktop" / "webview");
    EXPECT_EQ(path, folder.path() / "state" / "app.tollen.desktop" / "running.lock");

    std::optional<StoreLock> first;
    {
        auto taken = StoreLock::take(path);
        ASSERT_TRUE(taken.has_value()) << taken.error().message;
        first.emplace(std::move(*taken));
    }
    // The lock belongs to the open file, so a second take within one process meets it as another
    // program's would.
    const auto second = StoreLock::take(path);
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error().refusal, Refusal::Held);

    // Destroying the holder releases the lock, so the next take succeeds.
    first.reset();
    EXPECT_TRUE(StoreLock::take(path).has_value());
}

TEST(StoreLock, APathThatCannotBeALockFileIsUnavailableNotHeld) {
    test::TemporaryFolder folder("store-lock");
    const auto folder_in_the_way = folder.path() / "folder.lock";
    std::filesystem::create_directory(folder_in_the_way);
    const auto link = folder.path() / "link.lock";
    // The link points at a file that does not exist yet; the last check shows take did not create
    // it through the link.
    std::filesystem::create_symlink(folder.path() / "elsewhere.lock", link);
    const auto file_as_parent = folder.path() / "file";
    { std::ofstream(file_as_parent) << "x"; }

    for (const auto& path : {folder_in_the_way, link, file_as_parent / "running.lock"}) {
        SCOPED_TRACE(path.string());
        const auto taken = StoreLock::take(path);
        ASSERT_FALSE(taken.has_value());
        EXPECT_EQ(taken.error().refusal, Refusal::Unavailable);
        EXPECT_NE(taken.error().message.find(path.parent_path().string()), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "elsewhere.lock"));
}

}  // namespace
}  // namespace tollen::shell
