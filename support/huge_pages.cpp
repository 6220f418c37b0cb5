#include "support/huge_pages.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace tollen::support {
namespace {

constexpr std::size_t huge_page = huge_page_bytes;

std::size_t rounded_up(std::size_t size) {
    return (size + huge_page - 1) & ~(huge_page - 1);
}

}  // namespace

void* map_huge_buffer(std::size_t size) noexcept {
    if (size == 0 || size > SIZE_MAX - 2 * huge_page) {
        return nullptr;
    }
    // Mapped a huge page larger, so that a stretch aligned to one lies inside; the rest is given back.
    const std::size_t length = rounded_up(size);
    void* mapped =
        mmap(nullptr, length + huge_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + huge_page - 1) & ~(std::uintptr_t{huge_page} - 1);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    const std::uintptr_t tail = start + length + huge_page - (aligned + length);
    if (tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    }
    // Advice only: a kernel without transparent huge pages refuses it, and the buffer works as before.
    (void)madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

void unmap_huge_buffer(void* block, std::size_t size) noexcept {
    if (block != nullptr) {
        munmap(block, rounded_up(size));
    }
}

}  // namespace tollen::support
