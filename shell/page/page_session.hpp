#pragma once

// What the host keeps for one page: one document shown in a web view, from the moment it is committed
// until another replaces it (a reload, a navigation, the reload after the web process ended) or its window
// closes. The backend makes a session for each page and hands it with every call that page makes; the
// session, and all the host keeps in it, goes once the page is gone and the last call it made is done.

#include <memory>
#include <mutex>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tollen::shell {

class PageSession {
public:
    // The one `T` this page keeps, made (default-constructed) on first use; it lives as long as the session.
    // Safe to call from any thread.
    template <class T>
    T& kept() {
        const std::scoped_lock lock(mutex_);
        for (const auto& [type, state] : kept_) {
            if (type == std::type_index(typeid(T))) {
                return *static_cast<T*>(state.get());
            }
        }
        auto state = std::make_shared<T>();
        T& made = *state;
        kept_.emplace_back(std::type_index(typeid(T)), std::move(state));
        return made;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> kept_;
};

}  // namespace tollen::shell
