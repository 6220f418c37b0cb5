#pragma once

#include <string>
#include <string_view>

namespace tollen::shell {

// Whether the view's page holds a frame, and what follows from it. Our page makes no frames, so a frame
// in it (a web address, a data address, a sandboxed srcdoc, an about:blank written by script, even one
// of our own origin) was put there by someone else: while any frame is or was in the page, no permission
// is granted and nothing sends the page anywhere but a reload. WebKitGTK says neither which frame asks
// for a permission nor which one starts a navigation, so the page counts as holding a frame from the
// first sign of one until the page itself is replaced. The signs: a frame's response, the frame watch
// (a script in every frame, `frame_watch_world`, that reports each document that is not the top of its
// window) and a navigation to an address without a response of its own. Names no GTK type.
class PageFrames {
public:
    enum class Navigation {
        Reload,  // the view loads its own page again; no frame inside the page can ask for this
        Other,
    };

    // The main frame shows a new document, or the process that drew the page ended: every frame of the
    // page went with it.
    void page_replaced() { frame_seen_ = false; }
    // A frame inside the page (not the main frame) received a response, or the frame watch reported one.
    void frame_seen() { frame_seen_ = true; }

    // True while no frame is or was in the page and the view shows our page (`page_uri`): only then are
    // permission requests answered as our page's.
    [[nodiscard]] bool permissions_are_ours(std::string_view page_uri) const;
    // Whether a navigation to `uri` may go on: a reload and our page's own downloads always, anything else
    // only while the page holds no frame. Our page never goes to an address without a response of its own
    // (about:blank, about:srcdoc), so such a navigation is a new frame's first load: it goes on, and the
    // page holds a frame from then on.
    [[nodiscard]] bool admits_navigation(std::string_view uri, Navigation kind);

private:
    bool frame_seen_ = false;
};

// The frame watch's script world and its message handler, which exists in that world only: the scripts
// of a frame cannot post to it, nor keep the watch from reporting the frame before they run.
inline constexpr std::string_view frame_watch_world = "tollen-frames";
inline constexpr std::string_view frame_watch_handler = "tollenFrame";
// The frame watch's script, for every frame of every page, in `frame_watch_world`.
[[nodiscard]] std::string frame_watch_script();

// True for the downloads that our page starts: it saves files only through object URLs it made, whose
// address names its origin ("blob:tollen://localhost/…"). No other origin can make such an address.
[[nodiscard]] bool is_own_download(std::string_view uri);

}  // namespace tollen::shell
