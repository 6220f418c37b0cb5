/*
 * Replaces the global allocation operators so a test can measure, on its own thread, the bytes
 * held, their peak and the blocks made and still held, and can make one chosen allocation fail.
 * Counting happens only while an AllocationMeter is alive on the thread. Every operator form below
 * goes through counted_new and counted_delete, which take memory from malloc and give it back with
 * free.
 */
#include "tests/allocation_meter.hpp"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <new>

namespace tollen::test {
namespace {

struct ThreadCount {
    bool on = false;
    std::int64_t bytes_held = 0;
    std::int64_t peak_bytes = 0;
    std::int64_t blocks_made = 0;
    std::int64_t blocks_held = 0;
    std::int64_t failing_block = 0;
};
// Thread-local, so allocations made on other threads never touch a meter's numbers.
thread_local ThreadCount thread_count;

}  // namespace

AllocationMeter::AllocationMeter() {
    // Constructing a meter resets every count and starts counting.
    thread_count = ThreadCount{.on = true};
}

AllocationMeter::~AllocationMeter() {
    thread_count.on = false;
}

std::size_t AllocationMeter::peak_bytes() const {
    return static_cast<std::size_t>(thread_count.peak_bytes);
}

std::int64_t AllocationMeter::blocks_made() const {
    return thread_count.blocks_made;
}

std::int64_t AllocationMeter::blocks_held() const {
    return thread_count.blocks_held;
}

void AllocationMeter::fail_block(std::int64_t block) {
    // Arms the `block`-th request from now to fail, and 0 disarms. Example: with 10 blocks made,
    // fail_block(3) sets 13, and the third request after this throws.
    thread_count.failing_block = block == 0 ? 0 : thread_count.blocks_made + block;
}

void* counted_new(std::size_t size) {
    // The injected failure comes before malloc, so nothing is taken or counted for it.
    if (auto& count = thread_count; count.on && count.blocks_made + 1 == count.failing_block) {
        count.failing_block = 0;  // one request fails; the ones after it are served again
        throw std::bad_alloc();
    }
    // A zero-byte request still gets a distinct, freeable block.
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    if (auto& count = thread_count; count.on) {
        // Counted by usable size, which can exceed the request; delete subtracts the same measure,
        // so a block adds and removes the same amount.
        count.bytes_held += static_cast<std::int64_t>(malloc_usable_size(block));
        count.peak_bytes = std::max(count.peak_bytes, count.bytes_held);
        ++count.blocks_made;
        ++count.blocks_held;
    }
    return block;
}

void counted_delete(void* block) noexcept {
    if (auto& count = thread_count; block != nullptr && count.on) {
        count.bytes_held -= static_cast<std::int64_t>(malloc_usable_size(block));
        --count.blocks_held;
    }
    std::free(block);
}

}  // namespace tollen::test

// Every form that takes memory from the default allocator (all but the aligned ones) is replaced, so each
// block is taken back by the same allocator that gave it (AddressSanitizer checks that pairing).
void* operator new(std::size_t size) {
    return tollen::test::counted_new(size);
}
void* operator new[](std::size_t size) {
    return tollen::test::counted_new(size);
}
void operator delete(void* block) noexcept {
    tollen::test::counted_delete(block);
}
void operator delete[](void* block) noexcept {
    tollen::test::counted_delete(block);
}
void operator delete(void* block, std::size_t /*size*/) noexcept {
    tollen::test::counted_delete(block);
}
void operator delete[](void* block, std::size_t /*size*/) noexcept {
    tollen::test::counted_delete(block);
}
// The nothrow forms turn any bad_alloc, the injected one included, into a null result.
void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    try {
        return tollen::test::counted_new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
    try {
        return tollen::test::counted_new(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void operator delete(void* block, const std::nothrow_t& /*tag*/) noexcept {
    tollen::test::counted_delete(block);
}
void operator delete[](void* block, const std::nothrow_t& /*tag*/) noexcept {
    tollen::test::counted_delete(block);
}
