/*
 * Implements the save, open, message, confirm and ask commands. Each request is moved into a task
 * that parses its JSON arguments strictly and builds a provider request; the command request is
 * then kept in a shared pointer until the provider's callback answers it. Paths chosen in save and
 * open dialogs are added to the file scope before they are answered, and a refusal answers with
 * the scope's error instead. Box commands take their label keys and the shape of their answer from
 * the button set.
 */
#include "shell/services/dialog_service.hpp"

#include <array>
#include <system_error>
#include <utility>

#include "shell/commands/command_arguments.hpp"
#include "shell/files/file_names.hpp"
#include "shell/page_scripts.hpp"
#include "support/ascii.hpp"

namespace tollen::shell {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The options of the save and open dialogs, parsed strictly: a known key with a wrong type is an error.
struct DialogOptions {
    std::optional<std::string> title;
    std::optional<std::string> default_path;
    // Filled from default_path once parsing is done; an absent defaultPath leaves both the folder
    // and the name empty.
    DialogLocation location;  // defaultPath split
    // Given a single "All Files" entry with pattern "*" when the options object holds no filter.
    std::vector<DialogFileType> file_types;
    // The first extension of the first filter that is non-empty and holds no glob or path
    // character.
    std::optional<std::string> default_extension;
    // None when the key is absent or null, so that save can default to true and open to false.
    std::optional<bool> can_create_directories;
    bool multiple = false;
    bool directory = false;
    // Used only by open, and only when folders are picked: it is passed on to allow_folder.
    bool recursive = false;
};

// The arguments of the message, confirm and ask boxes.
struct BoxArguments {
    std::string message;
    std::optional<std::string> title;
    // Stays Info when the page gives no kind.
    MessageKind kind = MessageKind::Info;
    std::optional<std::string> accept_label;
    std::optional<std::string> reject_label;
};

using Parsed = std::expected<void, std::string>;

// An absent key and a null one both leave `target` as it was; any other non-text value is an error
// reported against `argument`.
Parsed optional_text(const json& object, const char* key, std::optional<std::string>& target,
                     const ArgumentReader& reader, std::string_view argument) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    if (!found->is_string()) {
        return std::unexpected(reader.error(argument, std::string(key) + " must be a text"));
    }
    target = found->get<std::string>();
    return {};
}

// Same rule as optional_text: absent or null keeps the preset value of `target`, and a non-boolean
// is an error.
Parsed optional_flag(const json& object, const char* key, bool& target, const ArgumentReader& reader,
                     std::string_view argument) {
    const auto found = object.find(key);
    if (found == object.end() || found->is_null()) {
        return {};
    }
    if (!found->is_boolean()) {
        return std::unexpected(reader.error(argument, std::string(key) + " must be true or false"));
    }
    target = found->get<bool>();
    return {};
}

// Each filter becomes one DialogFileType with "*.<extension>" patterns. A single malformed filter
// or extension fails the whole filters key.
Parsed parse_filters(const json& object, DialogOptions& options, const ArgumentReader& reader) {
    const auto found = object.find("filters");
    if (found == object.end() || found->is_null()) {
        return {};
    }
    const auto bad = [&reader] {
        return std::unexpected(
            reader.error("options", "filters must be a list of {name: text, extensions: list of texts}"));
    };
    if (!found->is_array()) {
        return bad();
    }
    for (const auto& filter : *found) {
        if (!filter.is_object() || !filter.contains("name") || !filter["name"].is_string() ||
            !filter.contains("extensions") || !filter["extensions"].is_array()) {
            return bad();
        }
        DialogFileType type{.name = filter["name"].get<std::string>(), .patterns = {}};
        for (const auto& extension : filter["extensions"]) {
            if (!extension.is_string()) {
                return bad();
            }
            const auto& text = extension.get_ref<const std::string&>();
            // The extension is used as given: "png" becomes "*.png" and an empty one becomes "*.".
            type.patterns.push_back("*." + text);
            // This applies only while no filter has been stored yet, so the default extension
            // comes from the first filter alone. Filters [{png, jpg}, {gif}] give "png"; a first
            // filter of ["*", "jpg"] skips "*" and gives "jpg".
            if (!options.default_extension && options.file_types.empty() && !text.empty() &&
                text.find_first_of("*?[]/\\") == std::string::npos) {
                options.default_extension = text;
            }
        }
        options.file_types.push_back(std::move(type));
    }
    return {};
}

std::expected<DialogOptions, std::string> parse_dialog_options(const CommandRequest& request) {
    const ArgumentReader reader(request);
    // An error from the reader is passed on; a value that is present must then be an object.
    auto value = reader.optional_value("options");
    if (!value) {
        return std::unexpected(value.error());
    }
    DialogOptions options;
    if (!*value) {
        return options;
    }
    const json& object = **value;
    if (!object.is_object()) {
        return std::unexpected(reader.error("options", "expected an object"));
    }
    // The flag is read into a plain bool and copied into the optional only when the key is present
    // and not null, so an absent key stays distinct from false.
    bool can_create = false;
    const bool has_can_create =
        object.contains("canCreateDirectories") && !object["canCreateDirectories"].is_null();
    // Every step runs while the array is built, before the loop starts. The loop then reports the
    // first failure in this order, even though later steps have already run.
    for (const Parsed& step : std::array{
             optional_text(object, "title", options.title, reader, "options"),
             optional_text(object, "defaultPath", options.default_path, reader, "options"),
             optional_flag(object, "canCreateDirectories", can_create, reader, "options"),
             optional_flag(object, "multiple", options.multiple, reader, "options"),
             optional_flag(object, "directory", options.directory, reader, "options"),
             optional_flag(object, "recursive", options.recursive, reader, "options"),
             parse_filters(object, options, reader),
         }) {
        if (!step) {
            return std::unexpected(step.error());
        }
    }
    if (has_can_create) {
        options.can_create_directories = can_create;
    }
    // Split after the loop so it sees the parsed defaultPath; when there is none, the empty text
    // is split.
    options.location = split_default_path(options.default_path.value_or(""));
    if (options.file_types.empty()) {
        options.file_types.push_back({.name = "All Files", .patterns = {"*"}});
    }
    return options;
}

// `accept_key` and `reject_key` name the label keys of this kind of box; a null key reads no
// label.
std::expected<BoxArguments, std::string> parse_box_arguments(const CommandRequest& request,
                                                             const char* accept_key, const char* reject_key) {
    const ArgumentReader reader(request);
    // The message must be text; if it is not, the reader's error becomes the command's answer.
    auto message = reader.text("message");
    if (!message) {
        return std::unexpected(message.error());
    }
    BoxArguments arguments{.message = std::move(*message),
                           .title = std::nullopt,
                           .kind = MessageKind::Info,
                           .accept_label = std::nullopt,
                           .reject_label = std::nullopt};
    const json& object = std::get<json>(request.body);
    std::optional<std::string> kind;
    // A null key contributes an empty success, so every box runs the same four steps.
    for (const Parsed& step : std::array{
             optional_text(object, "title", arguments.title, reader, "title"),
             optional_text(object, "kind", kind, reader, "kind"),
             accept_key != nullptr
                 ? optional_text(object, accept_key, arguments.accept_label, reader, accept_key)
                 : Parsed{},
             reject_key != nullptr
                 ? optional_text(object, reject_key, arguments.reject_label, reader, reject_key)
                 : Parsed{},
         }) {
        if (!step) {
            return std::unexpected(step.error());
        }
    }
    // Matched exactly and in lower case only, so "Warning" is refused.
    if (kind) {
        if (*kind == "info") {
            arguments.kind = MessageKind::Info;
        } else if (*kind == "warning") {
            arguments.kind = MessageKind::Warning;
        } else if (*kind == "error") {
            arguments.kind = MessageKind::Error;
        } else {
            return std::unexpected(reader.error("kind", R"(expected "info", "warning" or "error")"));
        }
    }
    return arguments;
}

// The name a save dialog proposes, made one the file system can hold: without control characters and
// within the limit of the folder it opens in, so that confirming it as it stands saves the file.
std::string proposed_file_name(const DialogLocation& location) {
    // The limit is asked of the folder the dialog opens in; without a folder, usual_name_limit is
    // used.
    const std::size_t limit = location.folder ? name_limit(*location.folder) : usual_name_limit;
    return fit_file_name(without_control_characters(location.file_name), "", limit);
}

// Paths are answered as their native string.
json path_json(const fs::path& path) {
    return path.string();
}

// A request kept until its dialog or box answers it.
using Pending = std::shared_ptr<CommandRequest>;

// Every dialog command in one shape: a task reads the command's arguments with `read` (an error is the
// answer), then `show` builds the provider's request from them and shows it, with the request kept until
// the user's choice answers it.
template <class Read, class Show>
void run_dialog_task(CommandRequest& request, TaskRuntime& tasks, Read read, Show show) {
    // The request is moved into the task, so the caller's `request` is left moved-from. Both read
    // and show run on the task runtime's thread.
    tasks.spawn([read = std::move(read), show = std::move(show), taken = std::move(request)]() mutable {
        auto parsed = read(taken);
        if (!parsed) {
            taken.answer(CommandReply::error(parsed.error()));
            return;
        }
        std::string window_label = taken.window_label;
        // window_label is copied out first because the order in which the arguments are evaluated
        // is unspecified, and the move of `taken` into the shared pointer could come before a read
        // of taken.window_label. The callbacks hold copies of that pointer until one of them
        // answers.
        show(std::move(*parsed), std::move(window_label), std::make_shared<CommandRequest>(std::move(taken)));
    });
}

// Maps each command name to its member handler; dispatch_by_table looks up `command` in this
// table.
constexpr std::array<CommandEntry<DialogService>, 5> commands{{
    {"ask", &DialogService::ask},
    {"confirm", &DialogService::confirm},
    {"message", &DialogService::message},
    {"open", &DialogService::open},
    {"save", &DialogService::save},
}};

}  // namespace

// Only the last dot counts: "a.tar.gz" is checked as "*.gz". With extension "jpg" and types
// [*.jpg], "my.collage" is checked as "*.collage", matches nothing, and becomes "my.collage.jpg".
fs::path with_default_extension(const fs::path& path, std::string_view extension,
                                const std::vector<DialogFileType>& file_types) {
    const std::string name = path.filename().string();
    // A path that ends in a separator has an empty file name and also stays unchanged.
    if (extension.empty() || name.empty()) {
        return path;
    }
    // A trailing dot fails `dot + 1 < size` and counts as no extension. ".png" has its dot at 0
    // and is checked as "*.png".
    if (const auto dot = name.rfind('.'); dot != std::string::npos && dot + 1 < name.size()) {
        const std::string listed = "*" + name.substr(dot);
        for (const auto& type : file_types) {
            for (const auto& pattern : type.patterns) {
                if (support::ascii::equal_ignoring_case(pattern, listed)) {
                    return path;
                }
            }
        }
    }
    fs::path extended = path;
    // "x." already has its dot, so it becomes "x.jpg" and not "x..jpg".
    if (!name.ends_with('.')) {
        extended += ".";
    }
    extended += std::string(extension);
    return extended;
}

// Backslashes become slashes first, so "C:\dir\a.txt" splits into "C:/dir" and "a.txt"; that
// folder is not absolute here and is dropped.
DialogLocation split_default_path(std::string_view default_path) {
    std::string normal(default_path);
    for (char& c : normal) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (normal.empty()) {
        return {};
    }
    std::error_code error;
    // An existing folder is opened with no proposed name. The error_code overload makes a failed
    // check count as "not a folder" instead of throwing.
    if (fs::is_directory(normal, error)) {
        return {.folder = fs::path(normal), .file_name = {}};
    }
    const auto slash = normal.rfind('/');
    // A bare name keeps the folder the system chooses.
    if (slash == std::string::npos) {
        return {.folder = std::nullopt, .file_name = normal};
    }
    DialogLocation location{.folder = std::nullopt, .file_name = normal.substr(slash + 1)};
    // A slash at position 0 keeps the root: "/a.txt" gives folder "/".
    const std::string folder = slash == 0 ? "/" : normal.substr(0, slash);
    // A relative folder is dropped and only the file name is kept.
    if (fs::path(folder).is_absolute()) {
        location.folder = fs::path(folder);
    }
    return location;
}

DialogService::DialogService(Options options) : options_(std::move(options)) {}

// Each call returns a new copy of the embedded dialog script.
std::optional<std::string> DialogService::start_script() const {
    return std::string(page_scripts::dialog);
}

bool DialogService::dispatch(std::string_view command, CommandRequest& request, TaskRuntime& tasks) {
    return dispatch_by_table<DialogService>(*this, commands, command, request, tasks);
}

// The options are captured by value, so the provider and scope can still be reached after this
// call returns.
void DialogService::save(CommandRequest& request, TaskRuntime& tasks) {
    run_dialog_task(
        request, tasks, &parse_dialog_options,
        [options = options_](DialogOptions parsed, std::string window_label, const Pending& pending) {
            // Copied before default_extension is moved into the dialog request, so the callback
            // still has it; when it is empty, no extension is added.
            const auto extension = parsed.default_extension.value_or("");
            const SaveDialogRequest dialog{
                .window_label = std::move(window_label),
                .title = std::move(parsed.title),
                .folder = parsed.location.folder,
                .file_name = proposed_file_name(parsed.location),
                .file_types = std::move(parsed.file_types),
                .default_extension = std::move(parsed.default_extension),
                .can_create_directories = parsed.can_create_directories.value_or(true),
            };
            // The callback copies file_types from the dialog because parsed.file_types has been
            // moved into it.
            options.provider->show_save(
                dialog, [pending, scope = options.scope, extension,
                         file_types = dialog.file_types](std::optional<fs::path> chosen) {
                    // A cancelled dialog answers null.
                    if (!chosen) {
                        pending->answer(CommandReply::null());
                        return;
                    }
                    // The extension is applied here too, since the provider may return the name
                    // exactly as the user typed it.
                    const fs::path path = with_default_extension(*chosen, extension, file_types);
                    // The path is added to the scope before it is answered; if the scope refuses
                    // it, the page gets the scope's error and no path.
                    if (auto added = scope->allow_file(path); !added) {
                        pending->answer(CommandReply::error(added.error().message));
                        return;
                    }
                    pending->answer(CommandReply::json(path_json(path)));
                });
        });
}

void DialogService::open(CommandRequest& request, TaskRuntime& tasks) {
    run_dialog_task(
        request, tasks, &parse_dialog_options,
        [options = options_](DialogOptions parsed, std::string window_label, const Pending& pending) {
            // Unlike save, the proposed name is passed on as split, without being fitted to a name
            // limit.
            const OpenDialogRequest dialog{
                .window_label = std::move(window_label),
                .title = std::move(parsed.title),
                .folder = std::move(parsed.location.folder),
                .file_name = std::move(parsed.location.file_name),
                .file_types = std::move(parsed.file_types),
                .multiple = parsed.multiple,
                .directory = parsed.directory,
                .can_create_directories = parsed.can_create_directories.value_or(false),
            };
            // The three flags are plain bools read from `parsed`; only its other fields were moved
            // out above.
            options.provider->show_open(dialog, [pending, scope = options.scope, multiple = parsed.multiple,
                                                 directory = parsed.directory, recursive = parsed.recursive](
                                                    const std::vector<fs::path>& picked) {
                if (picked.empty()) {
                    pending->answer(CommandReply::null());
                    return;
                }
                json paths = json::array();
                for (const auto& path : picked) {
                    // Folders are granted with `recursive` and files one by one. The first refusal
                    // answers with its error and stops the loop; grants already made for earlier
                    // paths are not undone here.
                    auto added = directory ? scope->allow_folder(path, recursive) : scope->allow_file(path);
                    if (!added) {
                        pending->answer(CommandReply::error(added.error().message));
                        return;
                    }
                    paths.push_back(path_json(path));
                }
                // With `multiple` the answer is the whole array; otherwise it is the first path
                // alone, even if the provider returned more.
                pending->answer(CommandReply::json(multiple ? std::move(paths) : std::move(paths.front())));
            });
        });
}

// A message box answers null; confirm and ask answer with the user's choice.
void DialogService::message(CommandRequest& request, TaskRuntime& tasks) {
    show_box(request, tasks, MessageButtons::Ok, false);
}

void DialogService::confirm(CommandRequest& request, TaskRuntime& tasks) {
    show_box(request, tasks, MessageButtons::OkCancel, true);
}

void DialogService::ask(CommandRequest& request, TaskRuntime& tasks) {
    show_box(request, tasks, MessageButtons::YesNo, true);
}

void DialogService::show_box(CommandRequest& request, TaskRuntime& tasks, MessageButtons buttons,
                             bool answer_choice) {
    // Yes/No boxes read yesLabel and the others read okLabel. Only OK/Cancel and Yes/No boxes have
    // a reject label, so a message box reads none.
    const char* accept_key = buttons == MessageButtons::YesNo ? "yesLabel" : "okLabel";
    const char* reject_key = buttons == MessageButtons::OkCancel ? "cancelLabel"
                             : buttons == MessageButtons::YesNo  ? "noLabel"
                                                                 : nullptr;
    run_dialog_task(
        request, tasks,
        [accept_key, reject_key](const CommandRequest& taken) {
            return parse_box_arguments(taken, accept_key, reject_key);
        },
        [options = options_, buttons, answer_choice](BoxArguments parsed, std::string window_label,
                                                     const Pending& pending) {
            // The package name is used as the title when the page gave none.
            const MessageBoxRequest box{
                .window_label = std::move(window_label),
                .title = parsed.title.value_or(options.package_name),
                .message = std::move(parsed.message),
                .kind = parsed.kind,
                .buttons = buttons,
                .accept_label = std::move(parsed.accept_label),
                .reject_label = std::move(parsed.reject_label),
            };
            options.provider->show_message(box, [pending, answer_choice](bool accepted) {
                // `accepted` is true only for OK or Yes; a message box answers null whichever
                // button was pressed.
                pending->answer(answer_choice ? CommandReply::json(accepted) : CommandReply::null());
            });
        });
}

}  // namespace tollen::shell
