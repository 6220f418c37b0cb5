#include "shell/page_frames.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tollen::shell {
namespace {

using Navigation = PageFrames::Navigation;

constexpr const char* page = "tollen://localhost/index.html?tool=clipboard-tool";

TEST(PageFrames, PermissionsAndNavigationsAreOursUntilAFrameOfAnotherOriginLoads) {
    PageFrames frames;
    EXPECT_TRUE(frames.permissions_are_ours(page));
    EXPECT_TRUE(frames.allows_navigation("tollen://localhost/#x", Navigation::Other));

    // Frames of our own origin change nothing.
    frames.frame_loaded("tollen://localhost/index.html");
    EXPECT_TRUE(frames.permissions_are_ours(page));
    EXPECT_TRUE(frames.allows_navigation("tollen://localhost/#x", Navigation::Other));

    // Our page makes no frames: one of its own object URL or a srcdoc frame counts as another origin's.
    const char* const foreign_frames[] = {
        "http://127.0.0.1:8000/frame",
        "data:text/html,<p>x</p>",
        "blob:http://127.0.0.1:8000/1b4e28ba-2fa1-11d2-883f-0016d3cca427",
        "blob:tollen://localhost/1b4e28ba-2fa1-11d2-883f-0016d3cca427",
        "about:srcdoc",
        "tollen://localhost.evil/",
        "tollen://localhost:8080/",
        "",
    };
    for (const char* frame : foreign_frames) {
        SCOPED_TRACE(frame);
        frames.page_replaced();
        frames.frame_loaded(frame);
        EXPECT_FALSE(frames.permissions_are_ours(page));
        // Whatever would replace our page is refused, a reload and addresses of other origins (which
        // the view never shows in its main frame anyway) aside.
        EXPECT_FALSE(frames.allows_navigation("tollen://localhost/#x", Navigation::Other));
        EXPECT_FALSE(frames.allows_navigation(page, Navigation::Other));
        EXPECT_TRUE(frames.allows_navigation(page, Navigation::Reload));
        EXPECT_TRUE(frames.allows_navigation("http://127.0.0.1:8000/next", Navigation::Other));
        // Our page's own downloads go on: their object URLs are not our page's address.
        EXPECT_TRUE(frames.allows_navigation("blob:tollen://localhost/1b4e28ba", Navigation::Other));
        // Another frame of ours does not make the page ours again; only a new page does.
        frames.frame_loaded("tollen://localhost/index.html");
        EXPECT_FALSE(frames.permissions_are_ours(page));
    }
    frames.page_replaced();
    EXPECT_TRUE(frames.permissions_are_ours(page));
    EXPECT_TRUE(frames.allows_navigation("tollen://localhost/#x", Navigation::Other));
}

TEST(PageFrames, PermissionsAreOursOnlyWhileTheViewShowsOurPage) {
    const PageFrames frames;
    for (const char* shown :
         {"about:blank", "http://127.0.0.1:8000/", "data:text/html,x", "", "tollen://localhost"}) {
        SCOPED_TRACE(shown);
        EXPECT_EQ(frames.permissions_are_ours(shown), std::string(shown) == "tollen://localhost");
    }
}

TEST(PageFrames, OnlyObjectUrlsOfOurOriginAreOurDownloads) {
    struct Case {
        const char* uri;
        bool own;
    };
    const Case cases[] = {
        {"blob:tollen://localhost/1b4e28ba-2fa1-11d2-883f-0016d3cca427", true},
        {"blob:http://127.0.0.1:8000/1b4e28ba-2fa1-11d2-883f-0016d3cca427", false},
        {"blob:null/1b4e28ba-2fa1-11d2-883f-0016d3cca427", false},
        {"blob:tollen://localhost.evil/1b4e28ba", false},
        {"blob:tollen://localhost/", false},
        {"http://127.0.0.1:8000/attach", false},
        {"data:application/octet-stream;base64,W0Rlc2t0b3AgRW50cnldCg==", false},
        {"tollen://localhost/index.html", false},
        {"tollen-ipc://localhost/x", false},
        {"", false},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.uri);
        EXPECT_EQ(is_own_download(test_case.uri), test_case.own);
    }
}

}  // namespace
}  // namespace tollen::shell
