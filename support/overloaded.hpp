#pragma once

namespace tollen::support {

// A visitor made of one lambda per case, for std::visit: with no generic lambda among them, a visit over
// a variant does not compile while one of its cases has no lambda.
template <class... Cases>
struct overloaded : Cases... {
    using Cases::operator()...;
};
template <class... Cases>
overloaded(Cases...) -> overloaded<Cases...>;

}  // namespace tollen::support
