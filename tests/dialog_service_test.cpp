/*
 * Tests the dialog service through a scripted provider that records each request and answers from
 * a detached thread, and a file access scope built from the program's file grants over temporary
 * folders. The `call` helper dispatches a "plugin:dialog|" request straight to the service,
 * without the router, and waits for its one reply. The tests cover how page options become a save
 * request, how proposed names are shortened and cleaned, when a default extension is added, that
 * picked paths enter the scope before the answer is sent, message boxes, argument errors, and a
 * provider that never answers.
 */
#include "shell/services/dialog_service.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "tests/command_capture.hpp"
#include "tests/scope_folders.hpp"

namespace tollen {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ScopeFolders;

// A dialog provider that records what it was asked and answers as scripted, from a thread of its own
// like a real one; it can also drop the answer altogether.
class ScriptedDialogs final : public shell::DialogProvider {
public:
    // Scripted answers; each is copied into the answering thread when a dialog is shown.
    std::optional<fs::path> save_answer;
    std::vector<fs::path> open_answer;
    bool box_answer = false;
    // When set, answers are discarded and their callbacks never run.
    bool drop_answers = false;

    // Written on the dispatching thread before the answer thread starts, so a test that has
    // received the reply can read them.
    std::optional<shell::SaveDialogRequest> last_save;
    std::optional<shell::OpenDialogRequest> last_open;
    std::optional<shell::MessageBoxRequest> last_box;

    void show_save(const shell::SaveDialogRequest& request, SaveDone done) override {
        last_save = request;
        finish([done, answer = save_answer] { done(answer); });
    }
    void show_open(const shell::OpenDialogRequest& request, OpenDone done) override {
        last_open = request;
        finish([done, answer = open_answer] { done(answer); });
    }
    void show_message(const shell::MessageBoxRequest& request, MessageDone done) override {
        last_box = request;
        finish([done, answer = box_answer] { done(answer); });
    }

private:
    void finish(std::function<void()> answer) {
        if (!drop_answers) {
            // A detached thread mimics a native dialog that answers later on a thread of its own;
            // when answers are dropped, the callback and its captured `done` are destroyed without
            // being called.
            std::thread(std::move(answer)).detach();
        }
    }
};

class DialogServiceTest : public ::testing::Test {
protected:
    std::optional<shell::CommandReply> call(std::string_view command, json arguments) {
        test::ReplyCapture capture;
        auto request =
            test::page_request("plugin:dialog|" + std::string(command), std::move(arguments), capture);
        // The service must report every dialog command as taken.
        EXPECT_TRUE(service.dispatch(command, request, tasks));
        return capture.only();
    }

    ScopeFolders folders;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    // The scope starts from the program's file scope items resolved against the temporary folders;
    // the service adds picked paths to this same scope.
    std::shared_ptr<shell::FileAccessScope> scope = std::make_shared<shell::FileAccessScope>(
        test::program_access_authority().file_scope_items(), folders.resolver());
    // "Tollen" becomes the title of a message box that names none.
    shell::DialogService service{{.provider = dialogs, .scope = scope, .package_name = "Tollen"}};
    shell::TaskRuntime tasks{2};
};

// The options a page sends when saving an image: a proposed name and a single image filter.
const json page_save_options = {
    {"options",
     {{"defaultPath", "tollen_1700000000000.png"},
      {"filters", {{{"name", "Images"}, {"extensions", {"png", "jpg", "jpeg", "gif", "webp", "bmp"}}}}}}}};

TEST_F(DialogServiceTest, SaveWithThePageOptionsProposesTheNameAndOneFileType) {
    dialogs->save_answer = std::nullopt;
    (void)call("save", page_save_options);
    ASSERT_TRUE(dialogs->last_save.has_value());
    const auto& asked = *dialogs->last_save;
    EXPECT_EQ(asked.window_label, "main");
    EXPECT_FALSE(asked.title.has_value());
    // A default path without a folder gives no starting folder.
    EXPECT_FALSE(asked.folder.has_value());
    EXPECT_EQ(asked.file_name, "tollen_1700000000000.png");
    ASSERT_EQ(asked.file_types.size(), 1U);
    // Each extension becomes a "*." pattern, and the first one becomes the default extension.
    EXPECT_EQ(asked.file_types[0],
              (shell::DialogFileType{"Images", {"*.png", "*.jpg", "*.jpeg", "*.gif", "*.webp", "*.bmp"}}));
    EXPECT_EQ(asked.default_extension, "png");
}

// A proposed name is one the file system can hold, so that confirming it as it stands saves the file.
TEST_F(DialogServiceTest, SaveProposesANameTheFileSystemCanHold) {
    struct Case {
        std::string default_path;
        std::string expected;
    };
    // 300 x's plus ".jpg" exceed 255 bytes; the expected name keeps the extension and shortens the
    // stem to 251, for 255 bytes in all.
    const std::string long_stem(300, 'x');
    // Each "é" takes two UTF-8 bytes, so 130 of them are 260 bytes; the expected 254 bytes are 127
    // whole characters, because cutting at 255 would split one.
    std::string e_acute;
    for (int i = 0; i < 130; ++i) {
        e_acute += "é";
    }
    // Line breaks, tabs, a right-to-left override and other invisible format marks each become one
    // underscore; in the last case the folder in front is split off and only the file name is
    // shortened.
    const Case cases[] = {
        {long_stem + ".jpg", std::string(251, 'x') + ".jpg"},
        {e_acute, e_acute.substr(0, 254)},
        {"line\nfeed\t.png", "line_feed_.png"},
        {"photo\u202Egnp.exe", "photo_gnp.exe"},
        {"a\u200Eb\u2066c\uFEFF.png", "a_b_c_.png"},
        {(folders.home() / "Pictures").string() + "/" + long_stem + ".png", std::string(251, 'x') + ".png"},
    };
    for (const auto& test_case : cases) {
        // Only the first 20 characters go into the trace, since some paths are hundreds of
        // characters long.
        SCOPED_TRACE(test_case.default_path.substr(0, 20));
        dialogs->save_answer = std::nullopt;
        json options = page_save_options;
        options["options"]["defaultPath"] = test_case.default_path;
        (void)call("save", options);
        ASSERT_TRUE(dialogs->last_save.has_value());
        EXPECT_EQ(dialogs->last_save->file_name, test_case.expected);
    }
}

TEST_F(DialogServiceTest, AConfirmedPathGetsTheDefaultExtensionAndIsInTheScopeBeforeTheAnswer) {
    const fs::path typed = folders.home() / "Desktop/holiday";
    // The typed name has no extension, so the filter's first extension, png, is added.
    const fs::path expected = folders.home() / "Desktop/holiday.png";
    dialogs->save_answer = typed;
    test::ReplyCapture capture;
    bool allowed_when_answered = false;
    auto sink = capture.sink();
    auto request =
        test::page_request("plugin:dialog|save", page_save_options, [&, sink](shell::CommandReply reply) {
            // Runs when the reply is delivered, so it shows the final path was already in the
            // scope at that moment.
            allowed_when_answered = scope->check(expected.string(), shell::FileAccess::Write).has_value();
            sink(std::move(reply));
        });
    ASSERT_TRUE(service.dispatch("save", request, tasks));
    const auto reply = capture.only();
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(std::get<json>(reply->payload), json(expected.string()));
    EXPECT_TRUE(allowed_when_answered);
    // Only the path with the added extension becomes writable, not the name as typed.
    EXPECT_FALSE(scope->check(typed.string(), shell::FileAccess::Write)) << "only the answered path is added";
}

TEST_F(DialogServiceTest, APickedNameHoldingABackslashAllowsThatNameOnly) {
    // "\\" is an ordinary character of a file name here: the pick allows that file, not a/b.png.
    fs::create_directories(folders.home() / "Desktop/a");
    // On this platform a backslash is an ordinary character of a file name.
    const fs::path picked = folders.home() / "Desktop/a\\b.png";
    dialogs->save_answer = picked;
    const auto reply = call("save", page_save_options);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(std::get<json>(reply->payload), json(picked.string()));
    EXPECT_TRUE(scope->check(picked.string(), shell::FileAccess::Write));
    // The folder "a" exists, so this also shows that the pick does not reach into it.
    EXPECT_FALSE(scope->check((folders.home() / "Desktop/a/b.png").string(), shell::FileAccess::Write));
}

TEST_F(DialogServiceTest, ACancelledSaveAnswersNullAndAddsNothing) {
    dialogs->save_answer = std::nullopt;
    const auto reply = call("save", page_save_options);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(std::get<json>(reply->payload), json(nullptr));
    // A cancelled dialog leaves the proposed name outside the scope.
    EXPECT_FALSE(scope->check((folders.home() / "Desktop/tollen_1700000000000.png").string(),
                              shell::FileAccess::Write));
}

TEST_F(DialogServiceTest, SaveWithoutFiltersOffersAllFilesAndNoExtension) {
    dialogs->save_answer = folders.home() / "Desktop/notes";
    const auto reply =
        call("save", json{{"options", {{"title", "Export"}, {"canCreateDirectories", false}}}});
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(std::get<json>(reply->payload), json((folders.home() / "Desktop/notes").string()));
    const auto& asked = *dialogs->last_save;
    EXPECT_EQ(asked.title, "Export");
    EXPECT_FALSE(asked.can_create_directories);
    EXPECT_EQ(asked.file_types, (std::vector<shell::DialogFileType>{{"All Files", {"*"}}}));
    EXPECT_FALSE(asked.default_extension.has_value());
}

TEST_F(DialogServiceTest, BadOptionsNameTheArgumentAndTheCommand) {
    // The four shapes are options that are not an object, filters that are not a list, an
    // extension that is a number and a default path that is a number; each error must name both
    // the argument and the full command.
    for (const json& arguments : {json{{"options", "x"}}, json{{"options", {{"filters", "png"}}}},
                                  json{{"options", {{"filters", {{{"name", "x"}, {"extensions", {1}}}}}}}},
                                  json{{"options", {{"defaultPath", 5}}}}}) {
        SCOPED_TRACE(arguments.dump());
        const auto error = test::error_of(call("save", arguments));
        EXPECT_NE(error.find("`options`"), std::string::npos) << error;
        EXPECT_NE(error.find("`plugin:dialog|save`"), std::string::npos) << error;
    }
}

TEST(DialogLocation, SplitsTheDefaultPath) {
    ScopeFolders folders;
    const std::string desktop = (folders.home() / "Desktop").string();
    struct Case {
        std::string default_path;
        shell::DialogLocation expected;
    };
    // An existing folder on its own gives that folder and an empty name; a folder that does not
    // exist is still split off; a path split at backslashes keeps only the last part and gives no
    // folder.
    const Case cases[] = {
        {"", {std::nullopt, ""}},
        {"a.png", {std::nullopt, "a.png"}},
        {desktop, {fs::path(desktop), ""}},
        {desktop + "/new.png", {fs::path(desktop), "new.png"}},
        {"/no/such/folder/x.png", {fs::path("/no/such/folder"), "x.png"}},
        {"/x.png", {fs::path("/"), "x.png"}},
        {"C:\\Users\\a\\x.png", {std::nullopt, "x.png"}},
        {"sub\\x.png", {std::nullopt, "x.png"}},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.default_path);
        EXPECT_EQ(shell::split_default_path(test_case.default_path), test_case.expected);
    }
}

// The filter lists the data's own type first; a name keeps an extension the filter lists, in any case.
TEST(DefaultExtension, IsAddedToANameWithoutAnExtensionOfTheFilter) {
    // jpg is listed first, so it is the extension a name receives when it lacks one of the
    // filter's extensions.
    const std::vector<shell::DialogFileType> images = {
        {"Images", {"*.jpg", "*.png", "*.jpeg", "*.gif", "*.webp", "*.bmp"}}};
    struct Case {
        const char* typed;
        const char* extension;
        const char* expected;
    };
    // Extensions are compared without regard to case; a name of only ".png" counts as png; a
    // trailing dot is absorbed ("a." becomes "a.jpg"); a dot in a folder name is ignored; an empty
    // extension leaves the name as typed.
    const Case cases[] = {
        {"/d/a", "jpg", "/d/a.jpg"},
        {"/d/a.png", "jpg", "/d/a.png"},
        {"/d/x.JPG", "jpg", "/d/x.JPG"},
        {"/d/x.Jpeg", "jpg", "/d/x.Jpeg"},
        {"/d/.png", "jpg", "/d/.png"},
        {"/d/my.collage", "jpg", "/d/my.collage.jpg"},
        {"/d/notes.txt", "jpg", "/d/notes.txt.jpg"},
        {"/d/.hidden", "jpg", "/d/.hidden.jpg"},
        {"/d/a.", "jpg", "/d/a.jpg"},
        {"/d.png/a", "jpg", "/d.png/a.jpg"},
        {"/d/a", "", "/d/a"},
        {"/d/my.collage", "", "/d/my.collage"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.typed);
        EXPECT_EQ(shell::with_default_extension(test_case.typed, test_case.extension, images),
                  fs::path(test_case.expected));
    }
    // png is kept only when the filter lists it; against a jpg-only filter "a.png" gets ".jpg"
    // appended.
    EXPECT_EQ(shell::with_default_extension("/d/a.png", "jpg", {{"JPEG", {"*.jpg"}}}),
              fs::path("/d/a.png.jpg"));
}

TEST_F(DialogServiceTest, AConfirmedNameKeepsAnImageExtensionAndGetsTheDataTypeOtherwise) {
    json options = page_save_options;
    // Reordering puts jpg first, making it the extension added to "x" and "my.collage".
    options["options"]["filters"][0]["extensions"] = {"jpg", "png", "jpeg", "gif", "webp", "bmp"};
    const std::pair<const char*, const char*> cases[] = {
        {".png", ".png"}, {"my.collage", "my.collage.jpg"}, {"x.JPG", "x.JPG"}, {"x", "x.jpg"}};
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        dialogs->save_answer = folders.home() / "Desktop" / typed;
        const auto reply = call("save", options);
        ASSERT_TRUE(reply.has_value());
        EXPECT_EQ(std::get<json>(reply->payload), json((folders.home() / "Desktop" / expected).string()));
    }
}

TEST_F(DialogServiceTest, MessageAndConfirmBoxes) {
    dialogs->box_answer = true;
    // A message box answers null whatever the user chose, and takes the package name as its title.
    const auto message = call("message", json{{"message", "Download failed"}});
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ(std::get<json>(message->payload), json(nullptr));
    EXPECT_EQ(dialogs->last_box->title, "Tollen");
    EXPECT_EQ(dialogs->last_box->message, "Download failed");
    EXPECT_EQ(dialogs->last_box->buttons, shell::MessageButtons::Ok);
    EXPECT_EQ(dialogs->last_box->kind, shell::MessageKind::Info);

    // Confirm returns the choice itself, offering OK and Cancel.
    for (const bool answer : {true, false}) {
        dialogs->box_answer = answer;
        const auto confirm = call("confirm", json{{"message", "Clear all?"}});
        ASSERT_TRUE(confirm.has_value());
        EXPECT_EQ(std::get<json>(confirm->payload), json(answer));
        EXPECT_EQ(dialogs->last_box->buttons, shell::MessageButtons::OkCancel);
    }

    dialogs->box_answer = true;
    // Ask uses Yes and No buttons and takes the page's title, kind and yes label.
    const auto ask =
        call("ask", json{{"message", "Sure?"}, {"title", "Own"}, {"kind", "warning"}, {"yesLabel", "Do"}});
    ASSERT_TRUE(ask.has_value());
    EXPECT_EQ(std::get<json>(ask->payload), json(true));
    EXPECT_EQ(dialogs->last_box->buttons, shell::MessageButtons::YesNo);
    EXPECT_EQ(dialogs->last_box->title, "Own");
    EXPECT_EQ(dialogs->last_box->kind, shell::MessageKind::Warning);
    EXPECT_EQ(dialogs->last_box->accept_label, "Do");
}

TEST_F(DialogServiceTest, BoxArgumentErrors) {
    // A missing message, a message that is not text and an unknown kind are each refused with the
    // argument's name.
    EXPECT_NE(test::error_of(call("message", json::object())).find("`message`"), std::string::npos);
    EXPECT_NE(test::error_of(call("confirm", json{{"message", 5}})).find("`message`"), std::string::npos);
    EXPECT_NE(test::error_of(call("confirm", json{{"message", "x"}, {"kind", "fatal"}})).find("`kind`"),
              std::string::npos);
}

TEST_F(DialogServiceTest, OpenAddsPickedFilesAndFolders) {
    // The picked folder is opened recursively, so a file two levels below it is expected to become
    // writable.
    dialogs->open_answer = {folders.root() / "outside"};
    const auto folder = call("open", json{{"options", {{"directory", true}, {"recursive", true}}}});
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(std::get<json>(folder->payload), json((folders.root() / "outside").string()));
    EXPECT_TRUE(scope->check((folders.root() / "outside/a/b.txt").string(), shell::FileAccess::Write));

    dialogs->open_answer = {folders.root() / "real-docs/a.txt", folders.root() / "real-docs/b.txt"};
    // Several picked files come back as a list, and each can then be read.
    const auto files = call("open", json{{"options", {{"multiple", true}}}});
    ASSERT_TRUE(files.has_value());
    EXPECT_EQ(std::get<json>(files->payload).size(), 2U);
    EXPECT_TRUE(scope->check((folders.root() / "real-docs/b.txt").string(), shell::FileAccess::Read));

    // An empty pick answers null.
    dialogs->open_answer = {};
    EXPECT_EQ(std::get<json>(call("open", json::object())->payload), json(nullptr));
}

TEST_F(DialogServiceTest, ADialogThatNeverAnswersStillSettlesTheCall) {
    // The provider discards its callback; the call is still expected to end with an error reply
    // instead of waiting forever.
    dialogs->drop_answers = true;
    EXPECT_NE(test::error_of(call("confirm", json{{"message", "x"}})).find("without an answer"),
              std::string::npos);
}

}  // namespace
}  // namespace tollen
