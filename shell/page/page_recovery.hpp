#pragma once

#include <chrono>
#include <cstddef>
#include <deque>

namespace tollen::shell {

// What the shell does when the page's web process ends unexpectedly: it reloads the page, but a page
// that keeps ending is not reloaded for ever. Once `limit` ends fall within `window` of each other, the
// shell stops reloading and tells the user, once.
class PageRecovery {
public:
    using Clock = std::chrono::steady_clock;

    struct Options {
        std::size_t limit = 3;
        Clock::duration window = std::chrono::seconds(60);
    };

    enum class Action {
        Reload,   // load the page again
        GiveUp,   // reload no more and tell the user (answered once)
        Nothing,  // already given up
    };

    explicit PageRecovery(Options options) : options_(options) {}
    PageRecovery() : PageRecovery(Options{}) {}

    // Records one unexpected end of the page at `now` and answers what to do about it.
    [[nodiscard]] Action on_page_ended(Clock::time_point now);

    // The text of the box that tells the user the page stopped and is not reloaded again.
    static constexpr const char* given_up_message =
        "页面已停止运行。\n\n页面在短时间内多次意外退出，为避免反复重启，已不再自动重新加载。"
        "请关闭窗口后重新打开 Tollen。";

private:
    Options options_;
    std::deque<Clock::time_point> recent_;
    bool given_up_ = false;
};

}  // namespace tollen::shell
