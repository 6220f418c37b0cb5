#pragma once

// The host's PNG codec for the photo path (photo_conversion.hpp). The page's own PNG writer and reader
// leave the deflating and inflating to the web view's CompressionStream and DecompressionStream, which
// take about twice the time of a native zlib for a 12-megapixel photo; the rows are filtered and copied in
// script besides. Here libpng reads a PNG and libdeflate writes one.
//
// A PNG is decoded as the page's reader (web/tools/image/pngReader.ts) decodes it: 16-bit channels keep
// their high byte, grey, palette and a transparent colour (tRNS) become RGB or RGBA, samples of under 8
// bits are scaled to 8 (1 to 255, 3 to 255, 15 to 255), interlaced rows are put in place. What that reader
// leaves to the web view's own decoder, which draws it otherwise (a colour profile, a gamma of its own, an
// animation, an orientation), is left to the page here too. A PNG is written as the page's writer
// (web/tools/image/pngWriter.ts) writes one: 8-bit RGB when every pixel is opaque, RGBA otherwise, one IDAT
// chunk, no other chunk.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <stop_token>

#include "shell/commands/command.hpp"
#include "src/photo_conversion.hpp"
#include "src/photo_pixels.hpp"

namespace tollen::host {

// Whether `bytes` start with the PNG signature.
[[nodiscard]] bool is_png(std::span<const std::uint8_t> bytes);

// What a PNG's chunks say of it before any of its pixels are decoded.
struct PngHeader {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint8_t depth = 0;
    std::uint8_t colour = 0;  // the colour type: 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    bool interlaced = false;
    bool colour_key = false;       // a tRNS chunk: a transparent colour, or a palette's alphas
    std::uint64_t data_bytes = 0;  // the picture data, all IDAT chunks' together
};

// `png` judged by its chunks, none of its pixel data inflated: every chunk's length against the file, the
// CRC of every critical chunk, the header's fields, and whether the picture data could fill the picture
// (deflate makes at most 1032 bytes of one). Refused as damaged: a file cut short, a bad CRC, an
// impossible header or palette, an unknown critical chunk, too little picture data. Left to the page:
// not a PNG, more than `max_photo_pixels`, or what the web view's decoder draws otherwise (an iCCP colour
// profile, a gAMA gamma more than 5 % from the screen's 2.2, an animation, an eXIf orientation).
[[nodiscard]] std::expected<PngHeader, PhotoRefusal> read_png_header(std::span<const std::uint8_t> png);

// The most memory decoding the PNG of `header` takes: its pixels and libpng's rows, or its rows inflated
// whole with its picture data joined.
[[nodiscard]] std::uint64_t png_decoding_bytes(const PngHeader& header);

// `png` decoded as the page's reader decodes it (see above), refused as `read_png_header` refuses it and
// as damaged when libpng gives up on it (its data cut short or corrupt); RGBA where a pixel is not opaque,
// RGB otherwise. Stops, refused, once `stop` is asked to stop, at the next row. A failed allocation
// leaves it to the page; nothing taken for it is kept.
//
// The kind of PNG that photos are saved as, 8-bit RGB or RGBA without interlace or a transparent colour,
// is read without libpng, in about half its time: its picture data inflated whole by libdeflate into the
// memory of the rows the header fixes, and the rows' filters undone there. Anything that way does not
// take as it is (data that inflates to more or less than those rows, a damaged stream, an unknown filter,
// the data in more than one run of IDAT chunks) goes to libpng, which judges it as before. The stop is
// looked at before and after the inflating, then at each row.
//
// `decode_png_with_libpng` always takes libpng's way: the reference the other way is tested against.
[[nodiscard]] std::expected<Decoded, PhotoRefusal> decode_png(std::span<const std::uint8_t> png,
                                                              const std::stop_token& stop = {});

[[nodiscard]] std::expected<Decoded, PhotoRefusal> decode_png_with_libpng(std::span<const std::uint8_t> png,
                                                                          const std::stop_token& stop = {});

// Writes the row `y` (from the top) of the picture to encode into `row`: its pixels of `channels` bytes.
using PngRows = std::function<void(std::uint32_t y, std::uint8_t* row)>;

// A `width` × `height` picture whose rows `rows` gives, `channels` (3, RGB, or 4, RGBA) bytes a pixel,
// written as an 8-bit PNG of that colour type. The filtered rows are deflated in `segments` runs of rows
// (0: by the picture's size, at most `max_png_segments`; more than its rows: one a row), each its own
// deflate stream ended on a byte boundary, on up to `max_png_threads` threads (this one among them), the
// first while later rows are still being given; they are joined before it returns. `rows` is called on
// this thread only, in order. Stops, refused, once `stop` is asked to stop, at the next row or the next
// megabyte a thread deflates. Throws std::bad_alloc when memory runs out, having let go of what it took.
[[nodiscard]] std::expected<shell::Bytes, PhotoRefusal> encode_png(std::uint32_t width, std::uint32_t height,
                                                                   std::size_t channels, const PngRows& rows,
                                                                   const std::stop_token& stop = {},
                                                                   std::size_t segments = 0);

// The most threads `encode_png` deflates on, its caller's among them, and the most runs of rows it makes
// of a picture by itself.
constexpr std::size_t max_png_threads = 4;
constexpr std::size_t max_png_segments = 16;

// The most memory `encode_png` takes for `pixels` pixels of `channels` bytes, beside the picture it reads.
[[nodiscard]] std::uint64_t png_encoding_bytes(std::uint64_t pixels, std::uint64_t height,
                                               std::size_t channels);

}  // namespace tollen::host
