#include "shell/bridge/refused_calls.hpp"

#include <utility>

namespace tollen::shell {

RefusedCalls::RefusedCalls(std::size_t capacity) : capacity_(capacity == 0 ? 1 : capacity) {}

void RefusedCalls::hold(std::shared_ptr<void> call, LetGo let_go, bool has_body) {
    if (has_body) {
        let_go();
        return;
    }
    if (kept_.size() >= capacity_) {
        Kept oldest = std::move(kept_.front());
        kept_.pop_front();
        oldest.let_go();
    }
    kept_.push_back(Kept{.call = std::move(call), .let_go = std::move(let_go)});
}

void RefusedCalls::clear() {
    kept_.clear();
}

}  // namespace tollen::shell
