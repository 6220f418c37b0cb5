#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tollen::shell {

// The user's XDG base folders that the web view's folders are chosen from.
struct UserBaseFolders {
    std::filesystem::path data_home;   // $XDG_DATA_HOME
    std::filesystem::path state_home;  // $XDG_STATE_HOME
    std::filesystem::path cache_home;  // $XDG_CACHE_HOME
};

// Where the web view keeps what it stores: local storage (the pages' histories and fold states), its
// salts and databases under `data`, its caches under `cache` (the XDG cache home joined with the
// identifier, outside every base folder as it always was).
//
// `data` lies under the XDG state home, which the XDG rules name for exactly this kind of thing (histories
// and view state that should outlive a restart but are no documents of the user), and so outside every
// base folder of the file scope: $APPDATA is the data home joined with the identifier, the others are the
// user's folders and the program's own. `legacy_data` is the folder earlier runs stored the same data in,
// $APPDATA itself, where the page could write over it through the file service.
struct WebViewFolders {
    std::filesystem::path data;
    std::filesystem::path cache;
    std::filesystem::path legacy_data;
};

[[nodiscard]] WebViewFolders web_view_folders(const UserBaseFolders& base, std::string_view identifier);

// The entries the web view keeps in its data folder (storage, salts, databases), by name.
[[nodiscard]] bool is_web_view_entry(std::string_view name);

// Moves what an earlier run's web view stored in `legacy` to `target`, once: only while `target` does
// not exist yet. Only the web view's own entries move; anything else in `legacy` stays. The entries are
// gathered in a sibling of `target` first and that folder is renamed into place at the end, so an
// interrupted move is resumed by the next start and a half-moved `target` never exists. Entries are
// renamed where the file system allows it, copied and then removed otherwise. After a failure the web view
// starts from `target` all the same (its data never goes back to where the page can write it); what was
// not moved stays on disk, in `legacy` or in the sibling, and the error names it.
[[nodiscard]] std::expected<void, std::string> migrate_web_view_data(const std::filesystem::path& legacy,
                                                                     const std::filesystem::path& target);

}  // namespace tollen::shell
