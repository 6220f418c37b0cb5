#pragma once

// How long a unit test waits for something that must happen.

#include <chrono>

namespace tollen::test {

// A unit test checks what happens, not how soon: on a loaded machine a step of microseconds can take
// seconds, so a wait for what must happen gives up only on a hang, in time to say which wait it was within
// the time CTest allows a unit test.
inline constexpr std::chrono::minutes patient_wait{5};

}  // namespace tollen::test
