#pragma once

// Bytes from the system's secure random source, for what a page must not guess (the bridge key, the ids
// of files kept for a page).

#include <cstdint>
#include <span>

namespace tollen::support {

// Fills `bytes` from getrandom(2). Throws std::system_error when the source fails.
void fill_secure_random(std::span<std::uint8_t> bytes);

}  // namespace tollen::support
