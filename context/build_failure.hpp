#pragma once

#include <expected>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "context/platform_rules/runtime_failure_texts.hpp"

namespace tollen::context {

// A compiled-in constant that fails to convert ends the context build with this failure. Its what() is
// exactly `unwrap_failure_message`; detail() says which constant and why.
class ContextBuildError : public std::runtime_error {
public:
    explicit ContextBuildError(std::string detail)
        : std::runtime_error(std::string(unwrap_failure_message)), detail_(std::move(detail)) {}

    [[nodiscard]] const std::string& detail() const noexcept { return detail_; }

private:
    std::string detail_;
};

// The value of a conversion that must succeed; otherwise throws ContextBuildError with the described error.
template <typename T, typename E, typename Describe>
T unwrap(std::expected<T, E>&& result, Describe&& describe) {
    if (!result) {
        throw ContextBuildError(std::forward<Describe>(describe)(result.error()));
    }
    return std::move(*result);
}

}  // namespace tollen::context
