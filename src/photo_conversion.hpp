#pragma once

// The program's own command "convert_photo": a JPEG photo made into a new JPEG, a WebP or a BMP by the host.
// The web view's JPEG decoder takes about two and a half times Chromium's time for a 12-megapixel photo
// (about 0.7 s against 0.26 s), which keeps the format converter out of reach of the browser's pace however
// the page goes about it; libjpeg-turbo decodes and encodes the same photo in about 0.1 s each. Only the
// photo and the JPEG or WebP it becomes cross the bridge, a few MB each. A BMP of the photo (36 MB) would
// cross slower than the page's worker makes one, so the host keeps it (held_files.hpp) and only its id
// crosses.

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "shell/commands/command.hpp"

namespace tollen::host {

// The most pixels a photo converted here may have (about 67 million, 192 MiB decoded); a larger one is
// left to the page.
inline constexpr std::uint64_t max_photo_pixels = std::uint64_t{1} << 26;

// Why a photo was not converted here.
struct PhotoRefusal {
    enum class Kind {
        LeftToPage,  // the web view draws it otherwise (a colour space or profile, a size, not a JPEG)
        Damaged,     // the decoder warned about it or gave up on it: cut short, corrupt
        Failed,      // an encoder failed
    };
    Kind kind = Kind::LeftToPage;
    std::string reason;
};

// The orientation (1 to 8) that an APP1 segment's payload gives when it is EXIF ("Exif\0\0", then a TIFF
// header and its first directory); 1 for any other payload, a missing or odd tag, or a cut-off segment.
[[nodiscard]] int exif_orientation(std::span<const std::uint8_t> app1_payload);

// `jpeg` decoded, its colours taken from its colour profile to sRGB and turned upright by its EXIF
// orientation (as the web view shows it and its canvas holds it), and written as a JPEG at `quality` (1
// to 100) without either. What the web view would draw otherwise is not converted here but refused with
// the reason, for the page to convert as before: a colour profile that is not one of RGB or that little
// CMS cannot read, CMYK or another colour space, more than `max_photo_pixels`, not a JPEG, or a JPEG the
// decoder cannot take (12-bit samples). Any other file the decoder warns about or gives up on (cut short,
// corrupt) is refused as damaged.
[[nodiscard]] std::expected<shell::Bytes, PhotoRefusal> reencode_jpeg_photo(
    std::span<const std::uint8_t> jpeg, int quality);

// The most pixels each way of the copies made for showing.
inline constexpr std::uint32_t max_copy_side = 8192;

// A converted photo with the copies the compressor shows beside each other.
struct PhotoWithCopies {
    shell::Bytes file;           // as `reencode_jpeg_photo` makes it
    shell::Bytes file_copy;      // the file decoded and scaled down, as a JPEG: it shows the file's loss
    shell::Bytes original_copy;  // the photo as shown, scaled down as much, as a JPEG
};

// `reencode_jpeg_photo` with copies of the file and of the photo scaled down to fit `side` × `side` (never
// enlarged), each pixel the mean of those it covers, encoded at 92.
[[nodiscard]] std::expected<PhotoWithCopies, PhotoRefusal> reencode_jpeg_photo_with_copies(
    std::span<const std::uint8_t> jpeg, int quality, std::uint32_t side);

// `jpeg` decoded as `reencode_jpeg_photo` decodes it (refused as it refuses) and written as a 24-bit BMP
// as the page writes one: rows from the bottom, each padded to four bytes.
[[nodiscard]] std::expected<shell::Bytes, PhotoRefusal> jpeg_photo_as_bmp(std::span<const std::uint8_t> jpeg);

// `jpeg` decoded as `reencode_jpeg_photo` decodes it (refused as it refuses) and written as a lossy WebP
// at `quality` (1 to 100) as the page's WebAssembly build of libwebp writes one (method 3).
[[nodiscard]] std::expected<shell::Bytes, PhotoRefusal> jpeg_photo_as_webp(std::span<const std::uint8_t> jpeg,
                                                                           int quality);

// Whether `jpeg` is damaged as `reencode_jpeg_photo` would refuse it (the decoder warns about it or gives
// up on it): cut inside its data though it still ends in an end marker, a header stating more pixels than
// its data holds, a corrupt table. The web view's decoder draws such a photo with grey where data is
// missing. Read at an eighth of its size, which still reads every coded byte: a 12-megapixel photo in a
// few tens of milliseconds. False for a whole photo and for what `reencode_jpeg_photo` leaves to the page
// (not a JPEG, a kind of JPEG libjpeg cannot take, more than `max_photo_pixels`).
[[nodiscard]] bool jpeg_photo_damaged(std::span<const std::uint8_t> jpeg);

struct OwnPageEnvironment;

// The own page's command "convert_photo" (own_page_commands.hpp), carried out on a task: the body is the
// photo's bytes and the header "quality" the JPEG's quality from 0 to 1, as the page's canvas takes it.
// Answers the new file's bytes; with the header "copy-side" (1 to `max_copy_side`), the three files of
// `reencode_jpeg_photo_with_copies` instead, packed (own_command_replies.hpp): the file, its copy, the
// photo's copy. With the header "format" "webp" (no copies), the photo as a WebP at that quality
// (`jpeg_photo_as_webp`). With the header "format" "bmp" (no quality or copies), the photo becomes a BMP
// (`jpeg_photo_as_bmp`) kept for the calling page, answered as a held file. With the header "format"
// "check" (nothing else), the photo is only judged: answered as {"damaged": `jpeg_photo_damaged`}. A photo
// not converted is answered with its refusal, "left" or "damaged"; a bad argument or an encoder's failure
// with an error.
void convert_photo(shell::CommandRequest& request, const OwnPageEnvironment& environment);

}  // namespace tollen::host
