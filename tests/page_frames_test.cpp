#include "shell/page/page_frames.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tollen::shell {
namespace {

using Navigation = PageFrames::Navigation;

constexpr const char* page = "tollen://localhost/index.html?tool=clipboard-tool";

// What a page that holds a frame still lets through: a reload and our page's own downloads, nothing that
// a frame may have started.
void expect_page_holds_a_frame(PageFrames& frames) {
    EXPECT_FALSE(frames.permissions_are_ours(page));
    for (const char* uri :
         {"tollen://localhost/#x", page, "about:blank", "about:srcdoc", "http://127.0.0.1:8000/next",
          "data:text/html,x", "blob:http://127.0.0.1:8000/1b4e28ba"}) {
        SCOPED_TRACE(uri);
        EXPECT_FALSE(frames.admits_navigation(uri, Navigation::Other));
    }
    EXPECT_TRUE(frames.admits_navigation(page, Navigation::Reload));
    EXPECT_TRUE(frames.admits_navigation("blob:tollen://localhost/1b4e28ba", Navigation::Other));
}

TEST(PageFrames, AnySignOfAFrameTakesPermissionsAndNavigationsUntilTheNextPage) {
    struct Sign {
        const char* name;
        void (*give)(PageFrames&);
    };
    const Sign signs[] = {
        {"a frame's response or the frame watch's report", [](PageFrames& frames) { frames.frame_seen(); }},
        // The first load of a srcdoc frame or of an about:blank one goes on: there is no telling it from the
        // main frame's, and the main frame of our page never goes there.
        {"a navigation to about:srcdoc",
         [](PageFrames& frames) {
             EXPECT_TRUE(frames.admits_navigation("about:srcdoc", Navigation::Other));
         }},
        {"a navigation to about:blank",
         [](PageFrames& frames) { EXPECT_TRUE(frames.admits_navigation("about:blank", Navigation::Other)); }},
    };
    PageFrames frames;
    for (const auto& sign : signs) {
        SCOPED_TRACE(sign.name);
        frames.page_replaced();
        EXPECT_TRUE(frames.permissions_are_ours(page));
        sign.give(frames);
        expect_page_holds_a_frame(frames);
        // Still so after a reload is let through: only a new page takes the frames away.
        EXPECT_TRUE(frames.admits_navigation(page, Navigation::Reload));
        expect_page_holds_a_frame(frames);
    }
    frames.page_replaced();
    EXPECT_TRUE(frames.permissions_are_ours(page));
    EXPECT_TRUE(frames.admits_navigation("tollen://localhost/#x", Navigation::Other));
}

TEST(PageFrames, WithoutAFrameNavigationsAreLeftToTheResponseCheck) {
    PageFrames frames;
    // Addresses with a response of their own: the response check keeps them out of the main frame, and
    // a frame that loads one is seen at its response.
    for (const char* uri : {"tollen://localhost/#x", "http://127.0.0.1:8000/next", "data:text/html,x",
                            "blob:tollen://localhost/1b4e28ba"}) {
        SCOPED_TRACE(uri);
        EXPECT_TRUE(frames.admits_navigation(uri, Navigation::Other));
        EXPECT_TRUE(frames.permissions_are_ours(page));
    }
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
