#pragma once

// What a photo's structure shows before any of it is decoded. A JPEG or PNG cut short (a download that
// stopped, a copy that failed) is refused by the web view's decoders only once they have been through it;
// its structure tells at once, so such a photo is left to the page's worker, which refuses it at once,
// instead of being decoded whole first. Only what the web view's decoders were seen to refuse is judged
// here: every JPEG without its end-of-image marker after the scan data, and every PNG whose chunks run
// past the end, that has no IEND or a critical chunk (IHDR, PLTE, IDAT, IEND) whose CRC is wrong. A wrong
// CRC on an ancillary chunk, bytes after the end and damaged data inside a whole file are the decoder's.

#include <cstdint>
#include <span>

namespace tollen::host {

// Whether `bytes`, a JPEG or a PNG by its first bytes, is cut short or broken in its structure as above;
// false for every other file and for what the decoder must judge.
[[nodiscard]] bool photo_cut_short(std::span<const std::uint8_t> bytes);

}  // namespace tollen::host
