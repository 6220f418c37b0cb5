/*
 * Fills a buffer from getrandom(2), asking again for the rest whenever a call returns fewer bytes
 * than were asked for.
 */
#include "support/secure_random.hpp"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace tollen::support {

void fill_secure_random(std::span<std::uint8_t> bytes) {
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            // A call interrupted by a signal is simply made again.
            if (errno == EINTR) {
                continue;
            }
            // Any other failure throws, so a partly filled buffer never reaches the caller without
            // an error.
            throw std::system_error(errno, std::generic_category(), "no secure random bytes");
        }
        filled += static_cast<std::size_t>(got);
    }
}

}  // namespace tollen::support
