#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace tollen::shell {

// The calls that the bridge refused for their key. Such a call gets no answer, so the caller learns
// nothing from it. What is kept is bounded: at most `capacity` calls, each a small handle holding no
// body. A call that came with a body is let go at once, and so is the oldest kept call when a new one
// finds the hold full. A call held with a time is let go once that time has come, one held without one
// when the page is replaced. Letting go ends the call at the transport as a failed load, which tells the
// caller nothing either.
class RefusedCalls {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t default_capacity = 64;
    // How long a refused request stays open. The same for every refused request, so that its end says
    // nothing of the call; short, because a synchronous request holds every script of the page until it
    // ends.
    static constexpr std::chrono::milliseconds request_hold{2000};
    // Ends one call at the transport without an answer.
    using LetGo = std::move_only_function<void()>;

    explicit RefusedCalls(std::size_t capacity = default_capacity);

    // Keeps `call` open until `until`, or without it until the page is replaced (or lets it go, see
    // above).
    void hold(std::shared_ptr<void> call, LetGo let_go, bool has_body,
              std::optional<Clock::time_point> until = std::nullopt);
    // Lets go of every kept call whose time has come by `now`. Returns the time the next kept call is
    // due, if any has one.
    std::optional<Clock::time_point> let_go_due(Clock::time_point now);
    // The page was replaced: every kept call is dropped.
    void clear();
    [[nodiscard]] std::size_t size() const { return kept_.size(); }

private:
    struct Kept {
        std::shared_ptr<void> call;
        LetGo let_go;
        std::optional<Clock::time_point> until;
    };
    std::size_t capacity_;
    std::deque<Kept> kept_;
};

}  // namespace tollen::shell
