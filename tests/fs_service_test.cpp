/*
 * Tests FsService's write_file command as a page sends it: the path, options and piece information
 * travel in URI-encoded headers, and the bytes travel in the body. The fixture builds a
 * FileAccessScope with the program's table, picks one Desktop file, and dispatches each request on
 * a TaskRuntime of two threads, waiting for the single reply. The scope check comes first, then
 * the body and options are read, and the write goes through write_file_atomically. Large files
 * come in pieces that StagedWrites holds per web view and id until the last one arrives, then
 * commits as one write. Every other granted file command gets a "not available" reply.
 */
#include "shell/services/fs_service.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "shell/commands/command_router.hpp"
#include "shell/files/file_write.hpp"
#include "tests/command_capture.hpp"
#include "tests/patient_wait.hpp"
#include "tests/scope_folders.hpp"

namespace tollen {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ScopeFolders;

// What the page does with a path before it sends it: its standard encoding of a URI component.
std::string encode_uri_component(std::string_view text) {
    // Letters, digits and "-_.!~*'()" pass unchanged. Every other byte becomes "%" and two
    // upper-case hex digits: a space (0x20) becomes "%20", "/" becomes "%2F", and a byte over 0x7F
    // is encoded byte by byte.
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            std::string_view("-_.!~*'()").find(c) != std::string_view::npos) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 15];
        }
    }
    return encoded;
}

class FsServiceTest : public ::testing::Test {
protected:
    // Only this one Desktop file is picked; the rest of Desktop stays out of scope for every test.
    FsServiceTest() { EXPECT_TRUE(scope->allow_file(picked)); }

    // Sends write_file through the service the way the page does and waits for the answer.
    std::optional<shell::CommandReply> write(const std::string& path_header, shell::CommandBody body,
                                             std::optional<std::string> options = "undefined") {
        test::ReplyCapture capture;
        shell::CommandHeaders headers{{"path", path_header}};
        if (options) {
            headers.emplace("options", *options);
        }
        auto request =
            test::page_request("plugin:fs|write_file", std::move(body), capture, std::move(headers));
        // dispatch returning true only means the service took the command; the reply arrives
        // through capture, and only() yields the one reply it got.
        EXPECT_TRUE(service.dispatch("write_file", request, tasks));
        return capture.only();
    }

    std::optional<shell::CommandReply> write_bytes(const fs::path& path, std::string_view content,
                                                   std::optional<std::string> options = "undefined") {
        return write(encode_uri_component(path.string()), shell::Bytes(content.begin(), content.end()),
                     std::move(options));
    }

    ScopeFolders folders;
    std::shared_ptr<shell::FileAccessScope> scope = std::make_shared<shell::FileAccessScope>(
        test::program_access_authority().file_scope_items(), folders.resolver());
    shell::FsService service{scope, test::program_access_authority().table()};
    shell::TaskRuntime tasks{2};
    // The space in the name makes every write go through real URI decoding of the path header.
    fs::path picked = folders.home() / "Desktop/chosen file.png";
};

// A successful write replies with JSON null; any error reply fails with its text shown.
void expect_null(const std::optional<shell::CommandReply>& reply) {
    ASSERT_TRUE(reply.has_value());
    EXPECT_FALSE(reply->is_error()) << reply->error_text();
    EXPECT_EQ(std::get<json>(reply->payload), json(nullptr));
}

TEST_F(FsServiceTest, WritesThePickedFileByteForByte) {
    // The length 10 is given so that the embedded NUL and the bytes after it stay in the string.
    const std::string content("\x89PNG\r\n\x1a\n\x00\xff", 10);
    expect_null(write_bytes(picked, content));
    EXPECT_EQ(ScopeFolders::read(picked), content);
}

TEST_F(FsServiceTest, ReplacesALongerOldFileCompletely) {
    ScopeFolders::write(picked, std::string(4096, 'o'));
    expect_null(write_bytes(picked, "new"));
    EXPECT_EQ(ScopeFolders::read(picked), "new");
}

// An empty body still truncates the old file to zero bytes instead of leaving it untouched.
TEST_F(FsServiceTest, AnEmptyBodyWritesAnEmptyFile) {
    ScopeFolders::write(picked, "old content");
    expect_null(write_bytes(picked, ""));
    EXPECT_TRUE(fs::exists(picked));
    EXPECT_EQ(fs::file_size(picked), 0U);
}

TEST_F(FsServiceTest, TakesAJsonArrayOfNumbersAsBody) {
    // The numbers 104 and 105 are the byte values of "hi", so a JSON array of numbers is taken as
    // raw bytes.
    expect_null(write(encode_uri_component(picked.string()), json::array({104, 105})));
    EXPECT_EQ(ScopeFolders::read(picked), "hi");
}

TEST_F(FsServiceTest, ARefusedBodyLeavesTheFileUntouched) {
    ScopeFolders::write(picked, "keep me");
    // None of these bodies is raw bytes or an array of numbers from 0 to 255; 256 is just past the
    // byte range. Each must be refused before the file is opened.
    for (const json& body : {json{{"data", "x"}}, json::array({1, 256}), json("text"), json(nullptr)}) {
        SCOPED_TRACE(body.dump());
        const auto reply = write(encode_uri_component(picked.string()), body);
        EXPECT_NE(test::error_of(reply).find("unexpected body"), std::string::npos) << test::error_of(reply);
        EXPECT_EQ(ScopeFolders::read(picked), "keep me");
    }
}

// For each path the reply must be an error and the file it names must not exist. The file may not
// even be created empty.
TEST_F(FsServiceTest, OutsideTheScopeNothingIsCreated) {
    struct Case {
        const char* label;
        std::string header;
        fs::path must_not_exist;
    };
    const fs::path outside = folders.root() / "outside/new.png";
    const fs::path above = folders.home() / "new.png";
    const Case cases[] = {
        {"never picked", encode_uri_component(outside.string()), outside},
        {"encoded parent name",
         encode_uri_component((folders.home() / "Downloads").string()) + "%2F%2e%2e%2Fnew.png", above},
        {"file URL outside", encode_uri_component("file://" + outside.string()), outside},
        {"program folder", encode_uri_component((folders.root() / "app/new.txt").string()),
         folders.root() / "app/new.txt"},
        {"escaping symlink", "", folders.root() / "outside/through-link.png"},
        {"NUL in a file URL",
         encode_uri_component("file://" + (folders.home() / "Downloads/a").string() + "%00b.png"),
         folders.home() / "Downloads/a"},
    };
    // The link is made after the case list is built, and the empty header of the "escaping
    // symlink" case is filled in inside the loop; the loop takes each case by copy so that it can
    // do this.
    fs::create_directory_symlink(folders.root() / "outside", folders.home() / "Downloads/link");
    for (auto test_case : cases) {
        SCOPED_TRACE(test_case.label);
        if (test_case.header.empty()) {
            test_case.header =
                encode_uri_component((folders.home() / "Downloads/link/through-link.png").string());
        }
        const auto reply = write(test_case.header, shell::Bytes{1, 2, 3});
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->is_error());
        EXPECT_FALSE(fs::exists(test_case.must_not_exist));
    }
    // The exact text fixes the refusal message: "forbidden path: " followed by the path as
    // decoded.
    EXPECT_EQ(test::error_of(write(encode_uri_component(outside.string()), shell::Bytes{1})),
              "forbidden path: " + outside.string());
}

// Attacks on the path of a write, each from the scope test through the write itself. `between` runs after
// the scope test and before the write, as a program racing the service would.
TEST_F(FsServiceTest, PathAttacksLeaveEverythingOutsideUntouched) {
    // Each case either fails the scope check or must fail in the write itself, and in both cases
    // the file named in untouched keeps its content or stays absent. A case-variant name passes
    // the check by ASCII folding, a link swapped in after the check passes it too, and a FIFO or a
    // folder in scope is allowed by path; all of these must be stopped by the write.
    const fs::path downloads = folders.home() / "Downloads";
    const fs::path outside = folders.root() / "outside";
    const fs::path secret = outside / "secret.txt";
    fs::create_directories(folders.home() / "DOWNLOADS");
    ScopeFolders::write(folders.home() / "Desktop/report.txt", "picked");
    ScopeFolders::write(folders.home() / "Desktop/REPORT.TXT", "another file");
    ASSERT_TRUE(scope->allow_file(folders.home() / "Desktop/report.txt"));
    ASSERT_EQ(::mkfifo((downloads / "fifo").c_str(), 0600), 0);
    ScopeFolders::write(downloads / "sub/kept.png", "kept");
    ScopeFolders::write(downloads / "swapped.png", "old");

    struct Attack {
        const char* label;
        fs::path path;
        std::function<void()> between;
        fs::path untouched;       // must keep its content (or stay absent)
        std::string its_content;  // empty: must not exist afterwards
    };
    const Attack attacks[] = {
        {"another file that differs from the picked one in case",
         folders.home() / "Desktop/REPORT.TXT",
         {},
         folders.home() / "Desktop/REPORT.TXT",
         "another file"},
        {"a folder that differs from Downloads in case",
         folders.home() / "DOWNLOADS/x.png",
         {},
         folders.home() / "DOWNLOADS/x.png",
         ""},
        {"a backslash naming a file beside Downloads",
         folders.home().string() + "/Downloads\\x.png",
         {},
         folders.home() / "Downloads\\x.png",
         ""},
        {"a FIFO in scope", downloads / "fifo", {}, downloads / "sub/kept.png", "kept"},
        {"a folder in scope", downloads / "sub", {}, downloads / "sub/kept.png", "kept"},
        {"a middle folder swapped for a link after the test", downloads / "sub/kept.png",
         [&] {
             fs::rename(downloads / "sub", downloads / "sub-moved");
             fs::create_directory_symlink(outside, downloads / "sub");
             ScopeFolders::write(outside / "kept.png", "outside");
         },
         outside / "kept.png", "outside"},
        {"the file swapped for a link after the test", downloads / "swapped.png",
         [&] {
             fs::remove(downloads / "swapped.png");
             fs::create_symlink(secret, downloads / "swapped.png");
         },
         secret, "secret"},
    };
    for (const auto& attack : attacks) {
        SCOPED_TRACE(attack.label);
        const auto checked = scope->check(attack.path.string(), shell::FileAccess::Write);
        bool written = false;
        // between runs only when the check passed, since a refused path never reaches the write.
        if (checked) {
            if (attack.between) {
                attack.between();
            }
            // An empty body is enough, because success alone counts here; the error message is
            // built from the path as given.
            written = shell::write_file_atomically(*checked, std::span<const std::uint8_t>(), {},
                                                   attack.path.string())
                          .has_value();
        }
        EXPECT_FALSE(written);
        if (attack.its_content.empty()) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(attack.untouched)));
        } else {
            EXPECT_EQ(ScopeFolders::read(attack.untouched), attack.its_content);
        }
    }
    EXPECT_TRUE(fs::is_fifo(downloads / "fifo"));
}

TEST_F(FsServiceTest, PathHeaderErrors) {
    // "%ff%fe" decodes to bytes that are not valid UTF-8, and the service refuses it before any
    // scope check.
    EXPECT_NE(test::error_of(write("%ff%fe", shell::Bytes{1})).find("not UTF-8"), std::string::npos);
    test::ReplyCapture capture;
    // This request has no path header at all, and the error must name the missing header.
    auto request = test::page_request("plugin:fs|write_file", shell::Bytes{1}, capture);
    ASSERT_TRUE(service.dispatch("write_file", request, tasks));
    EXPECT_NE(test::error_of(capture.only()).find("path"), std::string::npos);
}

TEST_F(FsServiceTest, APathThatEndsInASeparatorIsRefusedAndWritesNothing) {
    const fs::path downloads = folders.home() / "Downloads";
    // A trailing "/" or "/." names a folder, also in a file URL and for Downloads itself. Each
    // form must get the exact message and create nothing.
    for (const std::string& path : {downloads.string() + "/newdir/", downloads.string() + "/newdir/.",
                                    "file://" + downloads.string() + "/newdir/", downloads.string() + "/"}) {
        SCOPED_TRACE(path);
        const auto error = test::error_of(write(encode_uri_component(path), shell::Bytes{1}));
        EXPECT_EQ(error, "invalid file path: " + path +
                             " ends in a folder separator, so it names a folder, not a file");
    }
    // symlink_status makes even a dangling link named newdir count as created.
    EXPECT_FALSE(fs::exists(fs::symlink_status(downloads / "newdir")));
    EXPECT_TRUE(fs::is_directory(downloads));
}

TEST_F(FsServiceTest, AcceptsAFileUrlAndWritesInsideTheDownloadsFolder) {
    const fs::path target = folders.home() / "Downloads/from url.png";
    std::string url = "file://" + target.string();
    // The space becomes "%20" inside the URL, and encoding the whole URL turns that into "%2520".
    // The service must undo the header encoding and then the URL's own encoding to reach "from
    // url.png".
    url.replace(url.find(' '), 1, "%20");
    expect_null(write(encode_uri_component(url), shell::Bytes{7}));  // the URL's own "%20" is undone too
    EXPECT_EQ(ScopeFolders::read(target), "\x07");
}

TEST_F(FsServiceTest, OptionsHeader) {
    struct Case {
        const char* label;
        std::optional<std::string> options;
        const char* expected_content;  // null: the write fails and the old content stays
    };
    // Unusable option text (missing, not printable, not JSON or null) falls back to the defaults
    // and the write goes ahead. A JSON object with a wrong field, or a value that is not an
    // object, fails with an error naming the path.
    const Case cases[] = {
        {"page's text", "undefined", "new"},
        {"missing", std::nullopt, "new"},
        {"not printable", "\x01{}", "new"},
        {"not JSON", "{append: true}", "new"},
        {"null", "null", "new"},
        {"append", R"({"append":true})", "oldnew"},
        {"create new over an existing file", R"({"createNew":true})", nullptr},
        {"append of a wrong type", R"({"append":"yes"})", nullptr},
        {"not an object", "[true]", nullptr},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        ScopeFolders::write(picked, "old");
        const auto reply = write_bytes(picked, "new", test_case.options);
        ASSERT_TRUE(reply.has_value());
        if (test_case.expected_content != nullptr) {
            EXPECT_FALSE(reply->is_error()) << reply->error_text();
            EXPECT_EQ(ScopeFolders::read(picked), test_case.expected_content);
        } else {
            EXPECT_TRUE(reply->is_error());
            EXPECT_NE(reply->error_text().find(picked.string()), std::string::npos) << reply->error_text();
            EXPECT_EQ(ScopeFolders::read(picked), "old");
        }
    }
}

// The process's umask for the life of a test, the old one back after it.
class Umask {
public:
    // ::umask returns the previous mask, and the destructor puts it back so later tests get the
    // process's usual umask.
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

mode_t mode_of(const fs::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    // Masking with 07777 keeps the permission bits and the set-user-ID, set-group-ID and sticky
    // bits, and drops the file-type bits.
    return status.st_mode & 07777;
}

// A page never makes a set-user-ID, set-group-ID or sticky file, and a new file's mode goes through the
// umask: the mode a page asks for is only ever a wish for the permission bits.
TEST_F(FsServiceTest, TheModeOfAWrittenFileHasNoSpecialBitsAndFollowsTheUmask) {
    struct Case {
        const char* label;
        mode_t umask;
        std::optional<mode_t> old_mode;  // none: a new file
        const char* options;
        mode_t expected;
    };
    // The modes in the options are decimal JSON numbers. 2541 is 04755 in octal: dropping the
    // special bits leaves 0755, and umask 022 keeps it. 4095 is 07777: 0777 masked by 022 gives
    // 0755, and by 077 gives 0700. 2044 is 03774: 0774 masked by 002 stays 0774. An existing file
    // keeps its own permission bits without its special bits, whatever mode is asked for and
    // whatever the umask is.
    const Case cases[] = {
        {"set-user-ID, executable (2541)", 022, std::nullopt, R"({"mode":2541})", 0755},
        {"every bit", 022, std::nullopt, R"({"mode":4095})", 0755},
        {"every bit, a strict umask", 077, std::nullopt, R"({"mode":4095})", 0700},
        {"set-group-ID and sticky (0o3774)", 002, std::nullopt, R"({"mode":2044})", 0774},
        {"the page's defaults", 022, std::nullopt, "undefined", 0644},
        {"an old set-user-ID file", 022, 04755, "undefined", 0755},
        {"an old file's own bits", 077, 0664, R"({"mode":4095})", 0664},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.label);
        const fs::path target = folders.home() / "Downloads/moded.bin";
        // Removing the file first makes the cases without old_mode start from a new file.
        fs::remove(target);
        if (test_case.old_mode) {
            ScopeFolders::write(target, "old");
            ASSERT_EQ(::chmod(target.c_str(), *test_case.old_mode), 0);
        }
        const Umask umask(test_case.umask);
        expect_null(write_bytes(target,
                                "\x7f"
                                "ELF",
                                test_case.options));
        EXPECT_EQ(mode_of(target), test_case.expected);
    }
    // 4096 is 010000 in octal, one past the twelve mode bits, so it is refused with an error about
    // the mode.
    const auto too_large = write_bytes(folders.home() / "Downloads/moded.bin", "x", R"({"mode":4096})");
    EXPECT_NE(test::error_of(too_large).find("mode"), std::string::npos);
}

TEST_F(FsServiceTest, OpenFailuresNameThePathAndTheSystemError) {
    // Missing parent folders are not created. The error quotes the path and the system's text for
    // ENOENT.
    const fs::path missing_folder = folders.home() / "Downloads/no/such/folder/x.png";
    const auto reply = write_bytes(missing_folder, "x");
    EXPECT_EQ(test::error_of(reply), "failed to open file at path: " + missing_folder.string() +
                                         " with error: No such file or directory");
    fs::remove(picked);
    // With create false, a file that does not exist is not created, and the error names it.
    const auto no_create = write_bytes(picked, "x", R"({"create":false})");
    EXPECT_NE(test::error_of(no_create).find(picked.string()), std::string::npos);
    EXPECT_FALSE(fs::exists(picked));
}

TEST_F(FsServiceTest, OtherGrantedCommandsSayTheyAreNotAvailable) {
    // Every file command the program grants reaches the service: write_file is carried out, each other
    // one is answered "not available". `size` has a table entry, but no group the program grants allows
    // it: the access test refuses it before the service.
    shell::CommandRouter router{
        {.access = &test::program_access_authority(), .app_commands = {}, .tasks = &tasks}};
    router.add_service(std::make_unique<shell::FsService>(scope, test::program_access_authority().table()));
    std::vector<std::string> granted;
    // The list is taken from the grants table itself, so any file command added to the table is
    // covered without changing this test; at least 20 are expected.
    for (const auto& [key, grants] : test::program_access_authority().table().grants) {
        if (key.starts_with("plugin:fs|") && key != "plugin:fs|write_file") {
            granted.push_back(key);
        }
    }
    EXPECT_GE(granted.size(), 20u);
    for (const std::string& key : granted) {
        SCOPED_TRACE(key);
        test::ReplyCapture capture;
        router.route(test::page_request(key, json{{"path", picked.string()}}, capture));
        EXPECT_EQ(test::error_of(capture.only()), "command " + key + " is not available in this program");
    }
    test::ReplyCapture capture;
    router.route(test::page_request("plugin:fs|size", json{{"path", picked.string()}}, capture));
    EXPECT_NE(test::error_of(capture.only()).find("not allowed"), std::string::npos);
}

// A large file comes in pieces, each a call of its own: nothing is written until the last one is in.
class FsServicePiecesTest : public FsServiceTest {
protected:
    // One piece of the write `id`; to `path` (as sent) where given, else to the picked file.
    std::optional<shell::CommandReply> send(const std::string& id, const std::string& offset,
                                            const std::string& total, shell::CommandBody body,
                                            const std::string& path = {}) {
        // All pieces of one write must repeat the same path, options and total; write-offset tells
        // where the piece's bytes go.
        test::ReplyCapture capture;
        shell::CommandHeaders headers{{"path", path.empty() ? encode_uri_component(picked.string()) : path},
                                      {"options", "undefined"},
                                      {"write-id", id},
                                      {"write-offset", offset},
                                      {"write-total", total}};
        auto request =
            test::page_request("plugin:fs|write_file", std::move(body), capture, std::move(headers));
        EXPECT_TRUE(service.dispatch("write_file", request, tasks));
        return capture.only();
    }

    static shell::Bytes bytes(std::string_view text) { return {text.begin(), text.end()}; }

    // The names in the picked file's folder: a write under way holds its temporary file there.
    [[nodiscard]] std::vector<std::string> folder_names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(picked.parent_path())) {
            names.push_back(entry.path().filename().string());
        }
        std::ranges::sort(names);
        return names;
    }
};

TEST_F(FsServicePiecesTest, WritesTheWholeFileOnlyOnceTheLastPieceIsIn) {
    ScopeFolders::write(picked, "old content");
    const auto before = folder_names();
    // Pieces at offsets 0, 3 and 6 with total 9 make up "abcdefghi". The target keeps its old
    // content until byte 9 has arrived.
    expect_null(send("w", "0", "9", bytes("abc")));
    expect_null(send("w", "3", "9", bytes("def")));
    EXPECT_EQ(ScopeFolders::read(picked), "old content");
    // The pieces so far are on the disk already, in one temporary file beside the old one.
    const auto during = folder_names();
    ASSERT_EQ(during.size(), before.size() + 1);
    std::vector<std::string> added;
    std::ranges::set_difference(during, before, std::back_inserter(added));
    ASSERT_EQ(added.size(), 1U);
    EXPECT_EQ(ScopeFolders::read(picked.parent_path() / added[0]), "abcdef");
    // A piece as a list of numbers, as the message channel carries bytes.
    expect_null(send("w", "6", "9", json::array({'g', 'h', 'i'})));
    EXPECT_EQ(ScopeFolders::read(picked), "abcdefghi");
    EXPECT_EQ(folder_names(), before);
    // The id is free again for the next write.
    expect_null(send("w", "0", "2", bytes("xy")));
    EXPECT_EQ(ScopeFolders::read(picked), "xy");
    EXPECT_EQ(folder_names(), before);
}

TEST_F(FsServicePiecesTest, AWrongPieceIsRefusedAndLeavesTheOldFile) {
    const std::string other = encode_uri_component((folders.home() / "Desktop/other.png").string());
    struct Case {
        const char* name;
        const char* id;  // the write's own where empty
        const char* offset;
        const char* total;
        shell::CommandBody body;
        std::string path;
        const char* error;
        bool drops;  // the write under way is dropped as well
    };
    // Each case sends a first piece "abc" at offset 0 with total 9, then the wrong piece. A gap, a
    // repeated first piece, bytes past the total, a changed total or a changed path drop the whole
    // write. A bad body or a bad offset fails only that piece, and an unknown id touches nothing.
    const Case cases[] = {
        {"a gap", "", "4", "9", bytes("def"), "", "where byte 3 comes next", true},
        {"the first piece again", "", "0", "9", bytes("abc"), "", "under way already", true},
        {"past the total", "", "3", "9", bytes("defghij"), "", "past the write's total", true},
        {"another total", "", "3", "10", bytes("def"), "", "another file, options or total", true},
        {"another file", "", "3", "9", bytes("def"), other, "another file", true},
        {"a body of no bytes", "", "3", "9", json{{"data", "def"}}, "", "expected raw bytes", false},
        {"an offset not in digits", "", "3x", "9", bytes("def"), "", "decimal digits", false},
        {"an id under way nowhere", "unknown", "3", "9", bytes("def"), "", "no write in pieces", false},
    };
    int next_id = 0;
    for (const auto& wrong : cases) {
        SCOPED_TRACE(wrong.name);
        ScopeFolders::write(picked, "old content");
        // Every case gets a fresh id, so a write that an earlier case left pending or dropped
        // cannot collide with this one.
        const std::string id = "write " + std::to_string(next_id++);
        const auto before = folder_names();
        expect_null(send(id, "0", "9", bytes("abc")));
        const auto reply =
            send(*wrong.id == '\0' ? id : wrong.id, wrong.offset, wrong.total, wrong.body, wrong.path);
        EXPECT_NE(test::error_of(reply).find(wrong.error), std::string::npos) << test::error_of(reply);
        EXPECT_EQ(ScopeFolders::read(picked), "old content");
        // The right next piece: the write goes on unless the wrong one dropped it.
        const auto next = send(id, "3", "9", bytes("def"));
        // A dropped write must answer the next right piece with "no write in pieces" and leave the
        // folder as it was before its first piece.
        if (wrong.drops) {
            EXPECT_NE(test::error_of(next).find("no write in pieces"), std::string::npos)
                << test::error_of(next);
            // A dropped write leaves nothing behind: its temporary file is gone.
            EXPECT_EQ(folder_names(), before);
        } else {
            expect_null(next);
            expect_null(send(id, "6", "9", bytes("ghi")));
            EXPECT_EQ(ScopeFolders::read(picked), "abcdefghi");
            EXPECT_EQ(folder_names(), before);
        }
    }
}

TEST_F(FsServicePiecesTest, APathOutsideTheScopeIsRefusedAtTheFirstPiece) {
    const auto outside = encode_uri_component((folders.home() / "Desktop/not chosen.png").string());
    // The first piece fails the scope check, so no write is held under "w" and the second piece
    // finds nothing to continue.
    const auto reply = send("w", "0", "6", bytes("abc"), outside);
    ASSERT_TRUE(reply && reply->is_error());
    const auto next = send("w", "3", "6", bytes("def"), outside);
    EXPECT_NE(test::error_of(next).find("no write in pieces"), std::string::npos) << test::error_of(next);
    EXPECT_FALSE(fs::exists(folders.home() / "Desktop/not chosen.png"));
}

// Writes in pieces into files of a folder of their own.
class StagedWritesTest : public ::testing::Test {
protected:
    using Clock = shell::StagedWrites::Clock;

    // Every piece carries the same two bytes, so offsets 0 and 2 with total 4 make a complete
    // write of 1,2,1,2.
    static shell::StagedWrites::Piece piece(std::string_view webview, std::string_view id,
                                            std::uint64_t offset, std::uint64_t total) {
        return shell::StagedWrites::Piece{.webview = webview,
                                          .id = id,
                                          .path_header = "/p",
                                          .options_header = "undefined",
                                          .offset = offset,
                                          .total = total,
                                          .bytes = two};
    }
    // Opens a write of the file `name` in the folder.
    [[nodiscard]] shell::StagedWrites::Opener opener(const std::string& name) const {
        // Only a write's first piece needs an opener; later pieces pass an empty one, since their
        // file is already open.
        return
            [file = folders.home() / name] { return shell::AtomicFileWrite::open(file, {}, file.string()); };
    }
    [[nodiscard]] std::size_t files_in_folder() const {
        return static_cast<std::size_t>(std::ranges::distance(fs::directory_iterator(folders.home())));
    }

    static constexpr std::array<std::uint8_t, 2> two{1, 2};
    ScopeFolders folders;
    const Clock::time_point start = Clock::now();
};

TEST_F(StagedWritesTest, HoldsWritesApartByWebViewAndIdWithinOneCallsSizeForAMinuteAtMost) {
    shell::StagedWrites staged;
    const auto files_before = files_in_folder();
    // The same id in two web views: two writes.
    ASSERT_TRUE(staged.add(piece("main", "a", 0, 4), opener("main.bin"), start));
    ASSERT_TRUE(staged.add(piece("other", "a", 0, 4), opener("other.bin"), start));
    EXPECT_EQ(staged.held(), 2U);
    EXPECT_EQ(files_in_folder(), files_before + 2);
    // This piece arrives 59 seconds after the start, still inside the minute. It completes the
    // write, and add hands back the finished write for the caller to commit.
    auto whole = staged.add(piece("main", "a", 2, 4), {}, start + std::chrono::seconds(59));
    ASSERT_TRUE(whole && whole->has_value());
    ASSERT_TRUE((*whole)->commit());
    EXPECT_EQ(ScopeFolders::read(folders.home() / "main.bin"), std::string("\x01\x02\x01\x02"));
    EXPECT_EQ(staged.held(), 1U);
    // The other waited over a minute for its next piece: dropped, its temporary file with it.
    EXPECT_FALSE(staged.add(piece("other", "a", 2, 4), {}, start + std::chrono::seconds(61)));
    EXPECT_EQ(staged.held(), 0U);
    EXPECT_EQ(files_in_folder(), files_before + 1);

    // Together at most what one call may carry, and a bounded number of writes.
    const auto max = shell::StagedWrites::max_held_bytes;
    // max_held_bytes counts the totals of all held writes. After max - 10 bytes, a write of 11
    // bytes is refused but one of exactly 10 fits. A total at the uint64 maximum must be refused
    // without the sum overflowing.
    ASSERT_TRUE(staged.add(piece("main", "big", 0, max - 10), opener("big.bin"), start));
    EXPECT_FALSE(staged.add(piece("main", "more", 0, 11), opener("more.bin"), start));
    EXPECT_TRUE(staged.add(piece("main", "fits", 0, 10), opener("fits.bin"), start));
    EXPECT_FALSE(staged.add(piece("main", "huge", 0, std::numeric_limits<std::uint64_t>::max()),
                            opener("huge.bin"), start));
    shell::StagedWrites crowded;
    // The loop fills every slot of a fresh StagedWrites, so one more write is refused with a
    // message giving the limit.
    for (std::size_t i = 0; i < shell::StagedWrites::max_writes; ++i) {
        ASSERT_TRUE(crowded.add(piece("many", std::to_string(i), 0, 4), opener("many.bin"), start)) << i;
    }
    const auto many = crowded.add(piece("many", "one more", 0, 4), opener("many.bin"), start);
    ASSERT_FALSE(many);
    EXPECT_NE(many.error().find("at most 16 writes"), std::string::npos) << many.error();
}

TEST_F(StagedWritesTest, DropsAWriteWhoseNextPieceNeverComesOnATimerWithItsTemporaryFile) {
    const auto files_before = files_in_folder();
    {
        // The 50 ms argument shortens the wait before a write with no new piece is dropped, so the
        // timer fires within the test.
        shell::StagedWrites staged(std::chrono::milliseconds(50));
        ASSERT_TRUE(staged.add(piece("main", "left", 0, 4), opener("left.bin"), Clock::now()));
        EXPECT_EQ(files_in_folder(), files_before + 1);
        // No other piece comes to make it look: the timer drops it (however busy the machine, in time).
        const auto deadline = Clock::now() + test::patient_wait;
        // The loop polls until the write and its file are gone or patient_wait runs out, so a slow
        // machine cannot make the test fail.
        while ((staged.held() != 0 || files_in_folder() != files_before) && Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(staged.held(), 0U);
        EXPECT_EQ(files_in_folder(), files_before);
        EXPECT_FALSE(fs::exists(folders.home() / "left.bin"));

        // Writes still under way when the service ends go too.
        shell::StagedWrites ending;
        ASSERT_TRUE(ending.add(piece("main", "ending", 0, 4), opener("ending.bin"), Clock::now()));
        EXPECT_EQ(files_in_folder(), files_before + 1);
    }
    EXPECT_EQ(files_in_folder(), files_before);
}

TEST(FsServiceUnbuilt, FollowsTheGrantsItIsGiven) {
    // A command granted in a later table is answered "not available" with no second list to mend; one
    // that is no longer granted is not the service's to answer.
    context::CommandAccessTable access;
    access.grants["plugin:fs|read_file"] = {context::CommandGrant{}};
    access.grants["plugin:fs|frobnicate"] = {context::CommandGrant{}};
    access.grants["plugin:fs|write_file"] = {context::CommandGrant{}};
    access.grants["plugin:dialog|open"] = {context::CommandGrant{}};
    // The scope is null because none of these commands reaches a file check.
    shell::FsService service(nullptr, access);
    shell::TaskRuntime tasks{1};
    // Commands granted under "plugin:fs|" are taken by the service and answered "not available",
    // even one the service has never heard of.
    for (const char* command : {"frobnicate", "read_file"}) {
        test::ReplyCapture capture;
        auto request = test::page_request(std::string("plugin:fs|") + command, json::object(), capture);
        ASSERT_TRUE(service.dispatch(command, request, tasks)) << command;
        EXPECT_NE(test::error_of(capture.only()).find("not available"), std::string::npos);
    }
    // open, read_dir and size are not granted as file commands in this table, so dispatch returns
    // false and leaves them to the router.
    for (const char* command : {"open", "read_dir", "size"}) {
        test::ReplyCapture capture;
        auto request = test::page_request(std::string("plugin:fs|") + command, json::object(), capture);
        EXPECT_FALSE(service.dispatch(command, request, tasks)) << command;
    }
}

}  // namespace
}  // namespace tollen
