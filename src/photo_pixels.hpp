#pragma once

// The decoded pixels that the photo conversions (photo_conversion.hpp) share between their decoders and
// encoders, JPEG's and PNG's (png_photo.hpp).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/huge_pages.hpp"

namespace tollen::host {

// Hands out memory for pixels without filling it first: every pixel is written before it is read, and
// memory never written costs nothing resident, so a file that declares a large photo and holds little of
// it is refused at its first missing row before the rest of its pixels take any room. A large block is
// backed by huge pages where the kernel offers them (support/huge_pages.hpp).
template <class T>
struct UnfilledAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UnfilledAllocator<U>;
    };
    UnfilledAllocator() = default;
    template <class U>
    explicit UnfilledAllocator(const UnfilledAllocator<U>& /*other*/) noexcept {}
    T* allocate(std::size_t count) {
        if (count > SIZE_MAX / sizeof(T) || count * sizeof(T) < support::huge_page_buffer_bytes) {
            return std::allocator<T>::allocate(count);
        }
        void* block = support::map_huge_buffer(count * sizeof(T));
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, std::size_t count) noexcept {
        if (count * sizeof(T) < support::huge_page_buffer_bytes) {
            std::allocator<T>::deallocate(block, count);
            return;
        }
        support::unmap_huge_buffer(block, count * sizeof(T));
    }
    template <class U>
    void construct(U* at) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(at)) U;
    }
    template <class U, class... Arguments>
    void construct(U* at, Arguments&&... arguments) {
        std::allocator_traits<std::allocator<T>>::construct(*this, at, std::forward<Arguments>(arguments)...);
    }
};

using Pixels = std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>>;

// A decoded photo: its rows from the top, as stored (before its orientation is applied), each pixel
// `channels` bytes: red, green and blue, and with 4 its alpha (not premultiplied).
struct Decoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int orientation = 1;
    Pixels rgb;
    std::size_t channels = 3;
    // The size its header gives, which a JPEG decoded at a scale (for a preview) is smaller than.
    std::uint32_t full_width = 0;
    std::uint32_t full_height = 0;
};

}  // namespace tollen::host
