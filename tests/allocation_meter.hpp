#pragma once

// Test support: measures what a piece of code takes from the heap, through the test program's own
// operator new and delete (which allocate exactly as the default ones do and only count).

#include <cstddef>
#include <cstdint>

namespace tollen::test {

// Counts, from its start until it is destroyed, what operator new hands out on this thread and operator
// delete takes back. One meter at a time per thread.
class AllocationMeter {
public:
    AllocationMeter();
    ~AllocationMeter();
    AllocationMeter(const AllocationMeter&) = delete;
    AllocationMeter& operator=(const AllocationMeter&) = delete;

    // The most bytes held at once beyond what was held at the start.
    [[nodiscard]] std::size_t peak_bytes() const;
    // Blocks handed out since the start.
    [[nodiscard]] std::int64_t blocks_made() const;
    // Blocks handed out since the start less blocks taken back (negative when older ones were freed).
    [[nodiscard]] std::int64_t blocks_held() const;
    // Makes the `block`-th request from now on (counting from 1) fail as an exhausted heap does, with
    // std::bad_alloc (the requests after it are served again); 0 fails none.
    void fail_block(std::int64_t block);
};

}  // namespace tollen::test
