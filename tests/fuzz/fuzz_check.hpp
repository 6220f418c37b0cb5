#pragma once

// What a fuzz target does when a property it checks does not hold: says which, and aborts, so that the
// fuzzer (libFuzzer or the project's driver) keeps the input.

#include <cstdio>
#include <cstdlib>

namespace tollen::fuzz {

[[noreturn]] inline void fail(const char* property) {
    std::fprintf(stderr, "fuzz target: property broken: %s\n", property);
    std::abort();
}

inline void check(bool holds, const char* property) {
    if (!holds) {
        fail(property);
    }
}

}  // namespace tollen::fuzz
