#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tollen::shell {

// One file type of a file dialog: a name and its patterns ("*.png").
struct DialogFileType {
    std::string name;
    std::vector<std::string> patterns;

    bool operator==(const DialogFileType&) const = default;
};

// A native save dialog, owned by the calling window.
struct SaveDialogRequest {
    std::string window_label;
    std::optional<std::string> title;             // none: the system's title
    std::optional<std::filesystem::path> folder;  // none: the folder the system chooses
    std::string file_name;                        // proposed name, may be empty
    std::vector<DialogFileType> file_types;       // never empty
    // Appended (with a dot) to a name the user types without an extension; none when the first filter
    // has no extension. The provider may apply it itself; the service applies it again if needed.
    std::optional<std::string> default_extension;
    bool can_create_directories = true;
};

// A native open dialog, owned by the calling window.
struct OpenDialogRequest {
    std::string window_label;
    std::optional<std::string> title;
    std::optional<std::filesystem::path> folder;
    std::string file_name;
    std::vector<DialogFileType> file_types;
    bool multiple = false;
    bool directory = false;  // pick folders instead of files
    bool can_create_directories = false;
};

enum class MessageKind { Info, Warning, Error };
enum class MessageButtons { Ok, OkCancel, YesNo };

// A native message or confirmation box, owned by the calling window.
struct MessageBoxRequest {
    std::string window_label;
    std::string title;  // the package name unless the caller gave one
    std::string message;
    MessageKind kind = MessageKind::Info;
    MessageButtons buttons = MessageButtons::Ok;
    std::optional<std::string> accept_label;  // none: the system's caption for OK / Yes
    std::optional<std::string> reject_label;  // none: the system's caption for Cancel / No
};

// The platform's native dialogs. Each call is made on a worker thread of the task runtime and returns
// at once; the provider shows the dialog on its own thread (GTK: the main thread) and calls `done`
// exactly once, from any thread, when the user has answered or the dialog was closed.
class DialogProvider {
public:
    using SaveDone = std::function<void(std::optional<std::filesystem::path>)>;  // none: cancelled
    using OpenDone = std::function<void(std::vector<std::filesystem::path>)>;    // empty: cancelled
    using MessageDone = std::function<void(bool accepted)>;                      // true only for OK / Yes

    virtual ~DialogProvider() = default;
    virtual void show_save(const SaveDialogRequest& request, SaveDone done) = 0;
    virtual void show_open(const OpenDialogRequest& request, OpenDone done) = 0;
    virtual void show_message(const MessageBoxRequest& request, MessageDone done) = 0;
};

// `path` with ".<extension>" appended unless its file name already ends in an extension that `file_types`
// lists as a pattern "*.<extension>", letter case aside: "my.collage" becomes "my.collage.jpg" while
// "x.JPG" and ".png" stay. A name that ends in a dot gets the extension without a second dot. Unchanged
// when `extension` is empty.
[[nodiscard]] std::filesystem::path with_default_extension(const std::filesystem::path& path,
                                                           std::string_view extension,
                                                           const std::vector<DialogFileType>& file_types);

}  // namespace tollen::shell
