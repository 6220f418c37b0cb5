#pragma once

// The program's own command "convert_photo": a JPEG or PNG photo made into a new JPEG, a WebP, a BMP or a
// PNG by the host.
// The web view's JPEG decoder takes about two and a half times Chromium's time for a 12-megapixel photo
// (about 0.7 s against 0.26 s), which keeps the format converter out of reach of the browser's pace however
// the page goes about it; libjpeg-turbo decodes and encodes the same photo in about 0.1 s each. Only the
// photo and the JPEG or WebP it becomes cross the bridge, a few MB each. A BMP of the photo (36 MB) would
// cross slower than the page's worker makes one, so the host keeps it (held_files.hpp) and only its id
// crosses; so too a PNG (20-40 MB). The page's PNG way deflates and inflates through the web view's
// streams at about half a native zlib's pace, so a PNG is read and written here too (png_photo.hpp).
//
// Every conversion below takes a PNG as well as a JPEG: decoded as the page's reader decodes it
// (`decode_png`), refused as `read_png_header` refuses it, laid on white for a JPEG or a BMP (each colour
// blended with white by its alpha, as the page's BMP writer does), its alpha kept in a WebP or a PNG.

#include <cstdint>
#include <expected>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>

#include "shell/commands/command.hpp"

namespace tollen::host {

// The most pixels a photo converted here may have (about 67 million, 192 MiB decoded); a larger one is
// left to the page.
inline constexpr std::uint64_t max_photo_pixels = std::uint64_t{1} << 26;

// The most scans a photo converted here may have. A camera writes one scan, an editor's progressive JPEG
// about ten (libjpeg's own script has ten; encoders that search for the smallest file a few dozen), while
// each scan costs the decoder a pass over the whole photo: a file of thousands of scans holds it for
// minutes. A photo with more is refused as damaged.
inline constexpr int max_photo_scans = 100;

// The most pixels a WebP has each way.
inline constexpr std::uint32_t max_webp_side = 16383;

// Why a photo was not converted here.
struct PhotoRefusal {
    enum class Kind {
        LeftToPage,  // the web view draws it otherwise (a colour space or profile, a size, not a JPEG)
        Damaged,     // the decoder warned about it or gave up on it: cut short, corrupt
        Failed,      // an encoder failed
        Stopped,     // asked to stop before its end
    };
    Kind kind = Kind::LeftToPage;
    std::string reason;

    // The refusal of a conversion asked to stop before its end, and of one whose memory could not be had.
    [[nodiscard]] static PhotoRefusal stopped() {
        return {.kind = Kind::Stopped, .reason = "stopped before its end"};
    }
    [[nodiscard]] static PhotoRefusal out_of_memory() {
        return {.kind = Kind::LeftToPage, .reason = "not enough memory"};
    }
};

// A refusal of `kind` for `reason`.
[[nodiscard]] inline PhotoRefusal refusal(PhotoRefusal::Kind kind, std::string reason) {
    return PhotoRefusal{.kind = kind, .reason = std::move(reason)};
}

// The orientation (1 to 8) that an APP1 segment's payload gives when it is EXIF ("Exif\0\0", then a TIFF
// header and its first directory); 1 for any other payload, a missing or odd tag, or a cut-off segment.
[[nodiscard]] int exif_orientation(std::span<const std::uint8_t> app1_payload);

// `jpeg` decoded, its colours taken from its colour profile to sRGB and turned upright by its EXIF
// orientation (as the web view shows it and its canvas holds it), and written as a JPEG at `quality` (1
// to 100) without either. What the web view would draw otherwise is not converted here but refused with
// the reason, for the page to convert as before: a colour profile that is not one of RGB or that little
// CMS cannot read, CMYK or another colour space, more than `max_photo_pixels`, not a JPEG, or a JPEG the
// decoder cannot take (12-bit samples). Any other file the decoder warns about or gives up on (cut short,
// corrupt, more than `max_photo_scans`) is refused as damaged, at the first warning.
//
// Every conversion here stops, refused, once `stop` is asked to stop: at the next row it decodes or
// encodes, or the next part of a scan. A failed allocation leaves the photo to the page; nothing taken
// for it is kept.
[[nodiscard]] std::expected<shell::Bytes, PhotoRefusal> reencode_jpeg_photo(
    std::span<const std::uint8_t> jpeg, int quality, std::stop_token stop = {});

// The most pixels each way of the copies made for showing.
inline constexpr std::uint32_t max_copy_side = 8192;

// Why a transparent picture's copies are left to the page.
inline constexpr std::string_view transparent_copies_reason = "transparent: its copy keeps the transparency";

// A converted photo with the copies the compressor shows beside each other.
struct PhotoWithCopies {
    shell::Bytes file;           // as `reencode_jpeg_photo` makes it
    shell::Bytes file_copy;      // the file decoded and scaled down, as a JPEG: it shows the file's loss
    shell::Bytes original_copy;  // the photo as shown, scaled down as much, as a JPEG
};

// `reencode_jpeg_photo` with copies of the file and of the photo scaled down to fit `side` × `side` (never
// enlarged), each pixel the mean of those it covers, encoded at 92. A picture with transparency is left to
// the page, whose copy of it keeps the transparency, with `transparent_copies_reason`.
[[nodiscard]] std::expected<PhotoWithCopies, PhotoRefusal> reencode_jpeg_photo_with_copies(
    std::span<const std::uint8_t> jpeg, int quality, std::uint32_t side, std::stop_token stop = {});

// `jpeg` decoded as `reencode_jpeg_photo` decodes it (refused as it refuses) and written as a 24-bit BMP
// as the page writes one: rows from the bottom, each padded to four bytes.
[[nodiscard]] std::expected<shell::Bytes, PhotoRefusal> jpeg_photo_as_bmp(std::span<const std::uint8_t> jpeg,
                                                                          std::stop_token stop = {});

// `jpeg` decoded as `reencode_jpeg_photo` decodes it (refused as it refuses) and written as a lossy WebP
// at `quality` (1 to 100) as the page's WebAssembly build of libwebp writes one (method 3); left to the page
// by its header when a side is past `max_webp_side`.
[[nodiscard]] std::expected<shell::Bytes, PhotoRefusal> jpeg_photo_as_webp(std::span<const std::uint8_t> jpeg,
                                                                           int quality,
                                                                           std::stop_token stop = {});

// `photo`, a JPEG or a PNG, decoded as `reencode_jpeg_photo` decodes a JPEG (refused as it refuses) or
// as `decode_png` (png_photo.hpp) a PNG, and written as a PNG as the page writes one (`encode_png`): RGB
// where every pixel is opaque, RGBA otherwise.
[[nodiscard]] std::expected<shell::Bytes, PhotoRefusal> photo_as_png(std::span<const std::uint8_t> photo,
                                                                     std::stop_token stop = {});

// A part of a photo as shown (turned upright): its whole pixels from the top-left corner.
struct PhotoRegion {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// `region` of `photo` as `photo_as_png` shows it (upright, a JPEG's colours in sRGB), written as
// `photo_as_png` writes a photo. A region not wholly inside the photo so shown (the page's decoder gave it
// another size) is left to the page.
[[nodiscard]] std::expected<shell::Bytes, PhotoRefusal> photo_crop_as_png(std::span<const std::uint8_t> photo,
                                                                          const PhotoRegion& region,
                                                                          std::stop_token stop = {});

// A photo's preview: the photo as `reencode_jpeg_photo` shows it (refused as it refuses), scaled down to fit
// a side, and the photo's own size upright.
struct PhotoPreview {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    shell::Bytes file;  // a JPEG at 92
};

// `jpeg` as shown at `side` × `side` (never enlarged): decoded at the smallest of libjpeg's cheap scales (an
// eighth, a quarter, a half, whole) that is not below that side, which costs a fraction of a whole decode
// (a 12-megapixel photo decoded at a quarter: about a sixth of the time and a sixteenth of the pixels),
// its colours taken to sRGB and turned upright as `reencode_jpeg_photo` does, then scaled down to fit as
// the copies are. Every coded byte is still read, so a damaged photo is refused as the conversion refuses it.
// Any other photo (a PNG among them) is left to the page.
[[nodiscard]] std::expected<PhotoPreview, PhotoRefusal> jpeg_photo_preview(std::span<const std::uint8_t> jpeg,
                                                                           std::uint32_t side,
                                                                           std::stop_token stop = {});

// What a conversion makes of a photo (or `check`: `jpeg_photo_damaged` judges it).
enum class PhotoTarget : std::uint8_t { jpeg, jpeg_with_copies, webp, bmp, png, check, preview };

// The most memory converting `jpeg` into `target` (with copies or a preview fitting `copy_side` ×
// `copy_side`) takes, judged from its header before anything large is allocated for it; or the refusal the
// conversion would give by its header (not a JPEG, its colour space, pixels or sides, a warning of the
// decoder).
[[nodiscard]] std::expected<std::uint64_t, PhotoRefusal> photo_work_bytes(std::span<const std::uint8_t> jpeg,
                                                                          PhotoTarget target,
                                                                          std::uint32_t copy_side = 0);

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
// "check" (nothing else), the photo is only judged: answered as {"damaged": `jpeg_photo_damaged`}. With the
// header "format" "preview" and "copy-side" (no quality), `jpeg_photo_preview` at that side, packed: the
// photo's upright width and height in four bytes each (most significant first), then the preview. A photo
// not converted is answered with its refusal, "left" or "damaged"; a bad argument or an encoder's failure
// with an error. With the header "format" "png" (no quality or copies), the photo becomes a PNG
// (`photo_as_png`) kept as the BMP is; with the header "crop" as well, "x,y,width,height" in whole
// pixels, only that part of it (`photo_crop_as_png`). With the header "photo-id" and no body, the photo the
// page sent in pieces under that id ("photo_piece", sent_photos.hpp) is converted as the body would be,
// taken from the page's photos under way when the call comes (a second call for it finds none); an id
// under which no whole photo was sent is a fault.
void convert_photo(shell::CommandRequest& request, const OwnPageEnvironment& environment);

}  // namespace tollen::host
