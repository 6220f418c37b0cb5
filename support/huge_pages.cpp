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
    auto* const start = static_cast<char*>(mapped);
    const std::size_t lead = (huge_page - reinterpret_cast<std::uintptr_t>(mapped) % huge_page) % huge_page;
    if (lead > 0) {
        munmap(start, lead);
    }
    char* const aligned = start + lead;
    munmap(aligned + length, huge_page - lead);
    // Advice only: a kernel without transparent huge pages refuses it, and the buffer works as before.
    (void)madvise(aligned, length, MADV_HUGEPAGE);
    return aligned;
}

void unmap_huge_buffer(void* block, std::size_t size) noexcept {
    if (block != nullptr) {
        munmap(block, rounded_up(size));
    }
}

}  // namespace tollen::support
