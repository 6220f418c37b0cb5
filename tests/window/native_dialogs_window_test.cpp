// The GTK dialog provider in a real window under Xvfb: every dialog answers its call exactly once, also
// when its parent window goes first.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "shell/gtk/native_dialogs.hpp"

namespace tollen::test {
namespace {

using namespace std::chrono_literals;
using shell::MessageBoxRequest;
using shell::MessageButtons;

// Under Xvfb, showing and answering a GTK dialog can take a while, so each wait allows up to 30
// seconds.
constexpr auto dialog_deadline = 30s;

// Runs the main loop until `condition` holds or the deadline has passed; returns whether it held.
template <class Condition>
bool spin_until(Condition condition, std::chrono::seconds deadline = dialog_deadline) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        if (g_main_context_iteration(nullptr, FALSE) == FALSE) {
            std::this_thread::sleep_for(1ms);
        }
    }
    return true;
}

// The shown dialog window titled `title`, or null.
GtkWindow* shown_dialog(const std::string& title) {
    // The list must be freed, but not the windows in it. When several visible dialogs share the
    // title, the last one found is returned.
    GList* toplevels = gtk_window_list_toplevels();
    GtkWindow* found = nullptr;
    for (GList* item = toplevels; item != nullptr; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        const char* shown_title = gtk_window_get_title(window);
        if (GTK_IS_DIALOG(window) && gtk_widget_get_visible(GTK_WIDGET(window)) && shown_title != nullptr &&
            title == shown_title) {
            found = window;
        }
    }
    g_list_free(toplevels);
    return found;
}

class NativeDialogsInAWindow : public testing::Test {
protected:
    // GTK is initialised once per suite, and the result is kept so that each test fails with a
    // clear message when there is no display.
    static void SetUpTestSuite() { displayed_ = gtk_init_check(nullptr, nullptr) != FALSE; }

    void SetUp() override {
        ASSERT_TRUE(displayed_) << "no display; run under xvfb-run";
        make_parent();
    }
    // The owner is cleared before the parent is destroyed, so NativeDialogs is never left pointing
    // at a destroyed window.
    void TearDown() override {
        dialogs_->set_owner(nullptr);
        if (parent_ != nullptr) {
            gtk_widget_destroy(parent_);
        }
    }

    void make_parent() {
        parent_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_widget_show(parent_);
        dialogs_->set_owner(GTK_WINDOW(parent_));
    }
    // std::exchange leaves parent_ null, so TearDown skips it and the next case's check makes a
    // new parent.
    void destroy_parent() {
        dialogs_->set_owner(nullptr);
        gtk_widget_destroy(std::exchange(parent_, nullptr));
    }

    static bool displayed_;
    GtkWidget* parent_ = nullptr;
    std::shared_ptr<shell::gtk::NativeDialogs> dialogs_ = std::make_shared<shell::gtk::NativeDialogs>();
};
bool NativeDialogsInAWindow::displayed_ = false;

TEST_F(NativeDialogsInAWindow, AMessageBoxAnswersOnceWhetherTheUserAnswersOrItsParentWindowGoes) {
    struct Case {
        const char* name;
        MessageButtons buttons;
        bool parent_goes;  // else the user presses the accepting button
        bool accepted;
    };
    const Case cases[] = {
        {"message box, parent window destroyed", MessageButtons::Ok, true, false},
        {"confirm box, parent window destroyed", MessageButtons::OkCancel, true, false},
        {"ask box, parent window destroyed", MessageButtons::YesNo, true, false},
        {"confirm box, accepted", MessageButtons::OkCancel, false, true},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // Every case ends by destroying the parent, so each later case makes a new one.
        if (parent_ == nullptr) {
            make_parent();
        }
        std::vector<bool> answers;
        const std::string title = std::string("box: ") + test_case.name;
        dialogs_->show_message(MessageBoxRequest{.window_label = "main",
                                                 .title = title,
                                                 .message = "question",
                                                 .kind = shell::MessageKind::Info,
                                                 .buttons = test_case.buttons,
                                                 .accept_label = std::nullopt,
                                                 .reject_label = std::nullopt},
                               [&answers](bool accepted) { answers.push_back(accepted); });
        ASSERT_TRUE(spin_until([&] { return shown_dialog(title) != nullptr; }));
        if (test_case.parent_goes) {
            destroy_parent();
        } else {
            // Yes/No boxes accept with GTK_RESPONSE_YES, the others with GTK_RESPONSE_OK.
            const int accept =
                test_case.buttons == MessageButtons::YesNo ? GTK_RESPONSE_YES : GTK_RESPONSE_OK;
            gtk_dialog_response(GTK_DIALOG(shown_dialog(title)), accept);
            // The parent is destroyed after an accepted answer too, so this case checks that its
            // loss adds no second answer.
            destroy_parent();
        }
        EXPECT_TRUE(spin_until([&] { return !answers.empty(); }));
        // Draining the pending events gives any duplicate answer the chance to arrive before the
        // count is checked.
        spin_until([] { return g_main_context_pending(nullptr) == FALSE; }, 5s);
        EXPECT_EQ(answers, std::vector<bool>{test_case.accepted});
        EXPECT_EQ(shown_dialog(title), nullptr);
    }
}

TEST_F(NativeDialogsInAWindow, AFileDialogOutlivesItsParentWindowAndStillAnswersOnce) {
    const std::string title = "Open for a window that goes";
    std::vector<std::vector<std::filesystem::path>> answers;
    dialogs_->show_open(
        shell::OpenDialogRequest{.window_label = "main",
                                 .title = title,
                                 .folder = std::nullopt,
                                 .file_name = {},
                                 .file_types = {},
                                 .multiple = false,
                                 .directory = false,
                                 .can_create_directories = false},
        [&answers](std::vector<std::filesystem::path> paths) { answers.push_back(std::move(paths)); });
    ASSERT_TRUE(spin_until([&] { return shown_dialog(title) != nullptr; }));
    destroy_parent();
    spin_until([] { return g_main_context_pending(nullptr) == FALSE; }, 5s);
    // Unlike the message boxes, the file dialog is still shown after its parent has gone, and it
    // has not answered.
    ASSERT_NE(shown_dialog(title), nullptr);
    EXPECT_TRUE(answers.empty());

    // Cancelling yields exactly one answer, an empty list of paths.
    gtk_dialog_response(GTK_DIALOG(shown_dialog(title)), GTK_RESPONSE_CANCEL);
    EXPECT_TRUE(spin_until([&] { return !answers.empty(); }));
    spin_until([] { return g_main_context_pending(nullptr) == FALSE; }, 5s);
    ASSERT_EQ(answers.size(), 1U);
    EXPECT_TRUE(answers.front().empty());
}

}  // namespace
}  // namespace tollen::test
