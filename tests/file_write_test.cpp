/*
 * Tests write_file_atomically, which replaces a file through a temporary file in the same folder
 * and reports failures with a message naming the path. FileWriteTest sends every write to
 * Downloads/sub/picture.png under a temporary home. Each test then checks the file's content and
 * mode and that no temporary file remains. FileWriteCalls replaces the system write or fsync so
 * that a full disk or a failed flush can be produced at chosen points, and WriteOptions selects
 * appending, create-new and the mode of a new file.
 */
#include "shell/files/file_write.hpp"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

#include "tests/scope_folders.hpp"

namespace tollen {
namespace {

namespace fs = std::filesystem;
using test::ScopeFolders;

// The span views text's bytes without copying them, so the text must outlive every use of the
// span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The names in a folder, to see that no temporary file was left behind.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // The names are sorted so that two listings compare equal whatever order the directory hands
    // them back in.
    std::ranges::sort(names);
    return names;
}

class FileWriteTest : public ::testing::Test {
protected:
    std::expected<void, std::string> write(const fs::path& file, std::string_view content,
                                           shell::WriteOptions options = {},
                                           shell::FileWriteCalls calls = {}) {
        // The target's own path is passed as the name for error messages, which the failure tests
        // search for.
        return shell::write_file_atomically(file, bytes_of(content), options, file.string(), calls);
    }

    ScopeFolders folders;
    fs::path downloads = folders.home() / "Downloads";
    fs::path target = downloads / "sub/picture.png";
};

// The 4096-byte old file is longer than the new content, so any leftover old byte would show up.
// The single name left in the folder shows the temporary file was renamed into place, not left
// beside the target.
TEST_F(FileWriteTest, ReplacesTheOldFileAndLeavesNothingElseInItsFolder) {
    ScopeFolders::write(target, std::string(4096, 'o'));
    ASSERT_TRUE(write(target, "new"));
    EXPECT_EQ(ScopeFolders::read(target), "new");
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"picture.png"});
}

TEST_F(FileWriteTest, AnExistingFileKeepsItsModeAndANewOneGetsTheGivenMode) {
    ScopeFolders::write(target, "old");
    // The existing file's 0600 must survive the write even though the call gives no mode, while
    // the new file gets the mode its options ask for.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(write(target, "new"));
    EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    const fs::path fresh = downloads / "fresh.png";
    ASSERT_TRUE(write(fresh, "x", {.mode = 0600}));
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileWriteTest, AHardLinkToAFileOutsideIsReplacedNotWrittenThrough) {
    const fs::path secret = folders.root() / "outside/secret.txt";
    const fs::path link = downloads / "hard-link.txt";
    // The link shares one inode with secret. The write swaps the directory entry instead of
    // writing into the inode, so secret keeps its content.
    fs::create_hard_link(secret, link);
    ASSERT_TRUE(write(link, "written"));
    EXPECT_EQ(ScopeFolders::read(link), "written");
    EXPECT_EQ(ScopeFolders::read(secret), "secret");
}

// A failure while the content goes to disk, as a full disk gives it, at each step of the write.
TEST_F(FileWriteTest, AFailedWriteLeavesTheOldFileIntactAndNoTemporary) {
    struct Case {
        const char* label;
        shell::FileWriteCalls calls;
        shell::WriteOptions options;
    };
    const Case cases[] = {
        {"no space at the first byte",
         {.write = [](int, const void*, std::size_t) -> ssize_t {
             errno = ENOSPC;
             return -1;
         }},
         {}},
        {"no space after part of the content",
         {.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
             // This call writes at most 2 bytes at a time and fails once the file position reaches
             // 2, so the write has already started when it fails.
             if (::lseek(fd, 0, SEEK_CUR) >= 2) {
                 errno = ENOSPC;
                 return -1;
             }
             return ::write(fd, data, std::min<std::size_t>(size, 2));
         }},
         {}},
        {"no space while appending",
         {.write = [](int fd, const void* data, std::size_t size) -> ssize_t {
             // In append mode the failure comes once the temporary file holds 5 bytes.
             if (::lseek(fd, 0, SEEK_CUR) >= 5) {
                 errno = ENOSPC;
                 return -1;
             }
             return ::write(fd, data, size);
         }},
         {.append = true}},
        {"flush fails",
         {.fsync =
              [](int) {
                  errno = EIO;
                  return -1;
              }},
         {}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        // Each case starts again from the same old content, so an earlier case cannot hide a later
        // one's damage.
        ScopeFolders::write(target, "old content");
        const auto written =
            write(target, "a new content that does not fit", test_case.options, test_case.calls);
        ASSERT_FALSE(written);
        EXPECT_NE(written.error().find(target.string()), std::string::npos) << written.error();
        EXPECT_EQ(ScopeFolders::read(target), "old content");
        EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"picture.png"});
    }
    // A new file that cannot be written is not created at all.
    const fs::path fresh = downloads / "fresh.png";
    // The first case's failing write is reused for a file that did not exist, and afterwards there
    // must be neither a partial file nor an empty one.
    EXPECT_FALSE(write(fresh, "x", {}, cases[0].calls));
    EXPECT_FALSE(fs::exists(fresh));
}

// A small file system mounted for the test and filled by the write. Mounting needs privileges that CI
// may not have; the injected failures above cover the same ground everywhere.
TEST_F(FileWriteTest, AWriteOntoAFullFileSystemLeavesTheOldFileIntact) {
    const fs::path small = downloads / "small";
    fs::create_directory(small);
    // The tmpfs holds 64 KiB and the write sends 1 MiB, so the real file system reports no space
    // left. Without mount rights the test is skipped, not failed.
    if (::mount("tmpfs", small.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // The destructor unmounts lazily with MNT_DETACH, and it also runs when an ASSERT below
    // returns early, so no mount outlives the test.
    struct Unmount {
        fs::path at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{small};

    const fs::path file = small / "kept.png";
    ScopeFolders::write(file, "old content");
    const auto written = write(file, std::string(1024 * 1024, 'x'));
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("No space left on device"), std::string::npos) << written.error();
    EXPECT_EQ(ScopeFolders::read(file), "old content");
    EXPECT_EQ(names_in(small), std::vector<std::string>{"kept.png"});
}

TEST_F(FileWriteTest, AppendKeepsTheOldContentAndCreateNewRefusesAnExistingFile) {
    ScopeFolders::write(target, "old");
    // Appending keeps "old" in front of the new bytes. create_new then fails on the now-existing
    // file and leaves "oldnew" as it was.
    ASSERT_TRUE(write(target, "new", {.append = true}));
    EXPECT_EQ(ScopeFolders::read(target), "oldnew");
    EXPECT_FALSE(write(target, "x", {.create_new = true}));
    EXPECT_EQ(ScopeFolders::read(target), "oldnew");
    const fs::path fresh = downloads / "fresh.png";
    ASSERT_TRUE(write(fresh, "x", {.create_new = true}));
    EXPECT_EQ(ScopeFolders::read(fresh), "x");
    // Checking the folder at the end shows that neither the refused write nor the successful ones
    // left a temporary file.
    EXPECT_EQ(names_in(downloads / "sub"), std::vector<std::string>{"picture.png"});
}

}  // namespace
}  // namespace tollen
