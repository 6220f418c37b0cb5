#pragma once

#include <string_view>

namespace tollen::shell {

// Whose frames the view's page holds, and what follows from it. A frame of another origin inside our
// page (a web address or a data address, put there however) may neither read the clipboard, nor take
// any other permission, nor send the page away. WebKitGTK says neither which frame asks for a
// permission nor which one starts a navigation, only which frame a response is for; so the page counts
// as ours only while no frame of another origin has received a response since the page itself was
// loaded. Names no GTK type.
class PageFrames {
public:
    enum class Navigation {
        Reload,  // the view loads its own page again; no frame inside the page can ask for this
        Other,
    };

    // The main frame shows a new document, or the process that drew the page ended: every frame of the
    // page went with it.
    void page_replaced() { foreign_frame_ = false; }
    // A frame inside the page (not the main frame) received a response for `uri`.
    void frame_loaded(std::string_view uri);

    // True while every frame is ours and the view shows our page (`page_uri`): only then are permission
    // requests answered as our page's.
    [[nodiscard]] bool permissions_are_ours(std::string_view page_uri) const;
    // False for a navigation to our own origin (the only one that can replace our page) while a frame of
    // another origin is in the page, unless it is a reload.
    [[nodiscard]] bool allows_navigation(std::string_view uri, Navigation kind) const;

private:
    bool foreign_frame_ = false;
};

// True for the downloads that our page starts: it saves files only through object URLs it made, whose
// address names its origin ("blob:tollen://localhost/…"). No other origin can make such an address.
[[nodiscard]] bool is_own_download(std::string_view uri);

}  // namespace tollen::shell
