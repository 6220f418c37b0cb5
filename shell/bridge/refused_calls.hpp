#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

namespace tollen::shell {

// The calls that the bridge refused for their key. Such a call gets no answer, so the caller learns
// nothing from it, and the transport keeps it open until the page is replaced. What is kept is bounded:
// at most `capacity` calls, each a small handle holding no body. A call that came with a body is let go
// at once, and so is the oldest kept call when a new one finds the hold full: letting go ends the call
// at the transport as a failed load, which tells the caller nothing either.
class RefusedCalls {
public:
    static constexpr std::size_t default_capacity = 64;
    // Ends one call at the transport without an answer.
    using LetGo = std::move_only_function<void()>;

    explicit RefusedCalls(std::size_t capacity = default_capacity);

    // Keeps `call` open (or lets it go, see above).
    void hold(std::shared_ptr<void> call, LetGo let_go, bool has_body);
    // The page was replaced: every kept call is dropped.
    void clear();
    [[nodiscard]] std::size_t size() const { return kept_.size(); }

private:
    struct Kept {
        std::shared_ptr<void> call;
        LetGo let_go;
    };
    std::size_t capacity_;
    std::deque<Kept> kept_;
};

}  // namespace tollen::shell
