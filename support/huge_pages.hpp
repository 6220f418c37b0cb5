#pragma once

// Large buffers backed by huge pages. The kernel gives a process its memory a page at a time, at the first
// write to each page; under a hypervisor that keeps the guest's page tables itself each such fault leaves
// the guest, and a fresh buffer costs about 9 ms a MiB to fill the first time (measured on the build
// machine: 48 MiB in 430 ms, written again in 3 ms), more than decoding a photo into it. With transparent
// huge pages offered on request (`madvise` in /sys/kernel/mm/transparent_hugepage/enabled), a 2 MiB page
// costs one fault: the same 48 MiB filled in 6 ms. Where the kernel offers none, or none is free, the
// buffer is made of ordinary pages as before.
//
// Such a buffer is a mapping of its own, given back to the kernel whole when it is let go of: huge pages
// asked for inside the heap would stay with whatever the heap later puts there.

#include <cstddef>

namespace tollen::support {

// The size of a huge page, which such a buffer is rounded up to.
inline constexpr std::size_t huge_page_bytes = std::size_t{2} << 20U;

// The smallest buffer given a mapping of its own: below two huge pages, most of it would lie outside whole
// ones.
inline constexpr std::size_t huge_page_buffer_bytes = std::size_t{4} << 20U;

// `size` bytes (at least `huge_page_buffer_bytes`) in a mapping of their own, aligned to a huge page and
// asked to be backed by huge pages; none when the mapping fails. Not filled: each page is zero at its first
// use.
[[nodiscard]] void* map_huge_buffer(std::size_t size) noexcept;

// Lets go of a buffer of `size` bytes that `map_huge_buffer` gave.
void unmap_huge_buffer(void* block, std::size_t size) noexcept;

}  // namespace tollen::support
