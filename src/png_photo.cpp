#include "src/png_photo.hpp"

#include <libdeflate.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <csetjmp>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tollen::host {
namespace {

constexpr std::array<std::uint8_t, 8> signature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
// A chunk's length, type and CRC around its data.
constexpr std::size_t chunk_frame = 12;
// Deflate gives at most 1032 bytes for one of its own (a 258-byte match coded in two bits).
constexpr std::uint64_t max_inflate_ratio = 1032;
// The web view's decoder corrects a picture whose gamma differs from the screen's 2.2 by more than 5 %.
constexpr double screen_gamma = 2.2;
constexpr double gamma_tolerance = 0.05;
// The level of libdeflate's 1 (fastest) to 12 (smallest): for a 12-megapixel photo 2 % larger than at
// level 6 in two thirds of the time.
constexpr int deflate_level = 2;
constexpr std::uint8_t filter_up = 2;

PhotoRefusal refusal(PhotoRefusal::Kind kind, std::string reason) {
    return PhotoRefusal{.kind = kind, .reason = std::move(reason)};
}

PhotoRefusal damaged(std::string reason) {
    return refusal(PhotoRefusal::Kind::Damaged, std::move(reason));
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return (std::uint32_t{bytes[at]} << 24U) | (std::uint32_t{bytes[at + 1]} << 16U) |
           (std::uint32_t{bytes[at + 2]} << 8U) | bytes[at + 3];
}

void put_u32(std::uint8_t* at, std::uint32_t value) {
    at[0] = static_cast<std::uint8_t>(value >> 24U);
    at[1] = static_cast<std::uint8_t>(value >> 16U);
    at[2] = static_cast<std::uint8_t>(value >> 8U);
    at[3] = static_cast<std::uint8_t>(value);
}

// The channels of each colour type, and whether it may have `depth` bits a sample.
std::optional<std::uint32_t> channels_of(std::uint8_t colour, std::uint8_t depth) {
    const bool wide = depth == 8 || depth == 16;
    switch (colour) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || wide ? std::optional(1U) : std::nullopt;
        case 2:
            return wide ? std::optional(3U) : std::nullopt;
        case 3:
            return depth <= 8 && (depth & (depth - 1U)) == 0 && depth != 0 ? std::optional(1U) : std::nullopt;
        case 4:
            return wide ? std::optional(2U) : std::nullopt;
        case 6:
            return wide ? std::optional(4U) : std::nullopt;
        default:
            return std::nullopt;
    }
}

// The inflated size of the picture data: each pass's rows, a filter byte and the row's bytes each.
std::uint64_t filtered_bytes(const PngHeader& header) {
    constexpr std::array<std::array<std::uint64_t, 4>, 7> adam7 = {{
        {0, 0, 8, 8},
        {4, 0, 8, 8},
        {0, 4, 4, 8},
        {2, 0, 4, 4},
        {0, 2, 2, 4},
        {1, 0, 2, 2},
        {0, 1, 1, 2},
    }};
    const std::uint64_t bits =
        std::uint64_t{header.depth} * channels_of(header.colour, header.depth).value_or(4);
    const auto pass_bytes = [&](std::uint64_t x0, std::uint64_t y0, std::uint64_t dx, std::uint64_t dy) {
        const std::uint64_t columns = header.width > x0 ? (header.width - x0 + dx - 1) / dx : 0;
        const std::uint64_t rows = header.height > y0 ? (header.height - y0 + dy - 1) / dy : 0;
        return columns == 0 ? 0 : rows * ((columns * bits + 7) / 8 + 1);
    };
    if (!header.interlaced) {
        return pass_bytes(0, 0, 1, 1);
    }
    std::uint64_t total = 0;
    for (const auto& [x0, y0, dx, dy] : adam7) {
        total += pass_bytes(x0, y0, dx, dy);
    }
    return total;
}

std::uint32_t chunk_crc(std::span<const std::uint8_t> type_and_data) {
    return libdeflate_crc32(0, type_and_data.data(), type_and_data.size());
}

// The IHDR chunk's data as a header, or why it is refused.
std::expected<PngHeader, PhotoRefusal> header_of(std::span<const std::uint8_t> data) {
    const PngHeader header{.width = read_u32(data, 0),
                           .height = read_u32(data, 4),
                           .depth = data[8],
                           .colour = data[9],
                           .interlaced = data[12] == 1};
    if (!channels_of(header.colour, header.depth) || data[10] != 0 || data[11] != 0 || data[12] > 1) {
        return std::unexpected(damaged("an unknown kind of PNG"));
    }
    constexpr std::uint32_t max_side = 0x7FFFFFFF;
    if (header.width == 0 || header.height == 0 || header.width > max_side || header.height > max_side) {
        return std::unexpected(damaged("a picture of no size, or of a side past the most a PNG has"));
    }
    if (std::uint64_t{header.width} * header.height > max_photo_pixels) {
        return std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage, "more pixels than converted here"));
    }
    return header;
}

// What libpng's reading works with, behind one pointer that does not change once the jump is set; libpng's
// structures are let go of with it, however the reading ends (a jump, a refusal, or an exception such as a
// failed allocation of the pixels).
struct ReadState {
    std::span<const std::uint8_t> png;
    std::size_t at = 0;
    std::stop_token stop;
    std::optional<PhotoRefusal> refusal;
    bool out_of_memory = false;
    std::array<char, 128> message{};
    png_structp reader = nullptr;
    png_infop info = nullptr;
    Decoded decoded;
    std::vector<png_bytep> rows;

    ReadState() = default;
    ReadState(const ReadState&) = delete;
    ReadState& operator=(const ReadState&) = delete;
    ~ReadState() { png_destroy_read_struct(&reader, info != nullptr ? &info : nullptr, nullptr); }
};

ReadState& state_of(png_structp reader) {
    return *static_cast<ReadState*>(png_get_error_ptr(reader));
}

[[noreturn]] void read_failed(png_structp reader, png_const_charp message) {
    auto& state = state_of(reader);
    std::strncpy(state.message.data(), message, state.message.size() - 1);
    png_longjmp(reader, 1);
}

void read_warned(png_structp /*reader*/, png_const_charp /*message*/) {}

// libpng's memory, from the program's heap without exceptions: a failed allocation is a libpng error.
png_voidp read_allocate(png_structp reader, png_alloc_size_t size) {
    void* block = ::operator new(size, std::nothrow);
    if (block == nullptr) {
        static_cast<ReadState*>(png_get_mem_ptr(reader))->out_of_memory = true;
    }
    return block;
}

void read_free(png_structp /*reader*/, png_voidp block) {
    ::operator delete(block, std::nothrow);
}

void read_bytes(png_structp reader, png_bytep into, std::size_t length) {
    auto& state = *static_cast<ReadState*>(png_get_io_ptr(reader));
    if (length > state.png.size() - state.at) {
        png_error(reader, "the file is cut short");
    }
    std::memcpy(into, state.png.data() + state.at, length);
    state.at += length;
}

// Called by libpng after each row it reads.
void row_read(png_structp reader, png_uint_32 /*row*/, int /*pass*/) {
    auto& state = *static_cast<ReadState*>(png_get_io_ptr(reader));
    if (state.stop.stop_requested()) {
        state.refusal = refusal(PhotoRefusal::Kind::Stopped, "stopped before its end");
        png_error(reader, "stopped");
    }
}

// The reading's steps, any of which may jump back to `read_into`: nothing here holds an object with a
// destructor across a call into libpng. Nothing large is allocated before libpng has read the header.
[[gnu::noinline]] void read_steps(ReadState& state) {
    auto* reader = state.reader;
    auto* info = state.info;
    png_set_read_fn(reader, &state, &read_bytes);
    png_set_read_status_fn(reader, &row_read);
    // The CRCs of the critical chunks were checked before; the ancillary ones' are not, as the page's reader
    // does not check them.
    png_set_crc_action(reader, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_set_benign_errors(reader, 1);
    png_read_info(reader, info);
    const auto depth = png_get_bit_depth(reader, info);
    const auto colour = png_get_color_type(reader, info);
    // As the page's reader: the high byte of 16-bit samples, grey and palette as RGB, the transparent
    // colour or palette entries as alpha (matched before the samples are narrowed), samples of under 8 bits
    // scaled up.
    png_set_strip_16(reader);
    png_set_expand(reader);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(reader);
    }
    png_set_interlace_handling(reader);
    png_read_update_info(reader, info);
    auto& decoded = state.decoded;
    decoded.width = png_get_image_width(reader, info);
    decoded.height = png_get_image_height(reader, info);
    decoded.channels = png_get_channels(reader, info);
    const std::size_t stride = std::size_t{decoded.width} * decoded.channels;
    if ((decoded.channels != 3 && decoded.channels != 4) || png_get_rowbytes(reader, info) != stride ||
        depth == 0) {
        png_error(reader, "an unexpected layout after its transformations");
    }
    decoded.rgb.resize(stride * decoded.height);
    state.rows.resize(decoded.height);
    for (std::size_t y = 0; y < decoded.height; ++y) {
        state.rows[y] = decoded.rgb.data() + stride * y;
    }
    png_read_image(reader, state.rows.data());
}

bool read_into(ReadState& state) {
    // libpng's error exit may not return; it jumps back here.
    if (setjmp(png_jmpbuf(state.reader)) != 0) {  // NOLINT(cert-err52-cpp)
        return false;
    }
    read_steps(state);
    return true;
}

// RGBA pixels all opaque, made RGB in place.
void drop_opaque_alpha(Decoded& decoded) {
    if (decoded.channels != 4) {
        return;
    }
    const std::size_t pixels = std::size_t{decoded.width} * decoded.height;
    const auto* rgba = decoded.rgb.data();
    for (std::size_t index = 0; index < pixels; ++index) {
        if (rgba[index * 4 + 3] != 0xFF) {
            return;
        }
    }
    auto* rgb = decoded.rgb.data();
    for (std::size_t index = 0; index < pixels; ++index) {
        std::memmove(rgb + index * 3, rgb + index * 4, 3);
    }
    decoded.rgb.resize(pixels * 3);
    decoded.channels = 3;
}

// libdeflate's memory, from the program's heap without exceptions; set once, before its first use.
void use_program_heap_for_libdeflate() {
    static std::once_flag once;
    std::call_once(once, [] {
        libdeflate_set_memory_allocator([](std::size_t size) { return ::operator new(size, std::nothrow); },
                                        [](void* block) { ::operator delete(block, std::nothrow); });
    });
}

using Compressor = std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)>;

}  // namespace

bool is_png(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

std::expected<PngHeader, PhotoRefusal> read_png_header(std::span<const std::uint8_t> png) {
    if (!is_png(png)) {
        return std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage, "not a PNG"));
    }
    std::optional<PngHeader> header;
    bool palette = false;
    bool data_seen = false;
    std::uint64_t data_bytes = 0;
    for (std::size_t at = signature.size();;) {
        if (png.size() - at < chunk_frame) {
            return std::unexpected(damaged("cut short: its chunks run past its end"));
        }
        const std::uint32_t length = read_u32(png, at);
        if (length > png.size() - at - chunk_frame) {
            return std::unexpected(damaged("cut short: a chunk runs past its end"));
        }
        const auto type_and_data = png.subspan(at + 4, std::size_t{length} + 4);
        const std::string_view type(reinterpret_cast<const char*>(type_and_data.data()), 4);
        const auto data = type_and_data.subspan(4);
        const bool critical = (type[0] & 0x20) == 0;
        if (critical && chunk_crc(type_and_data) != read_u32(png, at + 8 + length)) {
            return std::unexpected(damaged("the CRC of a critical chunk is wrong"));
        }
        if (!header && type != "IHDR") {
            return std::unexpected(damaged("no header first"));
        }
        if (type == "IHDR") {
            if (header || length != 13) {
                return std::unexpected(damaged("a second or odd header"));
            }
            auto read = header_of(data);
            if (!read) {
                return std::unexpected(read.error());
            }
            header = *read;
        } else if (type == "PLTE") {
            if (length == 0 || length % 3 != 0 || length > 768 || data_seen) {
                return std::unexpected(damaged("an odd palette"));
            }
            palette = true;
        } else if (type == "IDAT") {
            data_seen = true;
            data_bytes += length;
        } else if (type == "IEND") {
            break;
        } else if (type == "iCCP" || type == "acTL" || type == "eXIf") {
            return std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage,
                                           "a colour profile, an animation or an orientation (" +
                                               std::string(type) + "), which the web view draws"));
        } else if (type == "gAMA") {
            const double gamma = length == 4 ? read_u32(data, 0) / 100'000.0 : 0;
            if (std::abs(gamma * screen_gamma - 1) > gamma_tolerance) {
                return std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage,
                                               "a gamma of its own, which the web view corrects"));
            }
        } else if (critical) {
            return std::unexpected(damaged("an unknown critical chunk " + std::string(type)));
        }
        at += chunk_frame + length;
    }
    if (!data_seen) {
        return std::unexpected(damaged("no picture data"));
    }
    if (header->colour == 3 && !palette) {
        return std::unexpected(damaged("no palette"));
    }
    if (filtered_bytes(*header) > data_bytes * max_inflate_ratio) {
        return std::unexpected(damaged("less picture data than its size needs"));
    }
    return *header;
}

std::uint64_t png_decoding_bytes(const PngHeader& header) {
    // The pixels as RGBA at most; libpng's rows (two of the widest, 16-bit RGBA, and the one it transforms
    // in) and its structures.
    const std::uint64_t width = header.width;
    return width * header.height * 4 + std::uint64_t{header.height} * sizeof(png_bytep) + width * 8 * 3 +
           (std::uint64_t{1} << 20U);
}

std::expected<Decoded, PhotoRefusal> decode_png(std::span<const std::uint8_t> png,
                                                const std::stop_token& stop) {
    const auto header = read_png_header(png);
    if (!header) {
        return std::unexpected(header.error());
    }
    const auto state = std::make_unique<ReadState>();
    state->png = png;
    state->stop = stop;
    state->reader = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, state.get(), &read_failed, &read_warned,
                                             state.get(), &read_allocate, &read_free);
    if (state->reader != nullptr) {
        state->info = png_create_info_struct(state->reader);
    }
    if (state->reader == nullptr || state->info == nullptr) {
        return std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage, "not enough memory"));
    }
    if (!read_into(*state)) {
        if (state->refusal) {
            return std::unexpected(*state->refusal);
        }
        if (state->out_of_memory) {
            return std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage, "not enough memory"));
        }
        return std::unexpected(damaged(std::string("libpng: ") + state->message.data()));
    }
    drop_opaque_alpha(state->decoded);
    return std::move(state->decoded);
}

std::expected<shell::Bytes, PhotoRefusal> encode_png(std::uint32_t width, std::uint32_t height,
                                                     std::size_t channels, const PngRows& rows,
                                                     const std::stop_token& stop) {
    const auto stopped = [] {
        return std::unexpected(refusal(PhotoRefusal::Kind::Stopped, "stopped before its end"));
    };
    // Each row as the difference from the row above (the filter "up"): for photos as small as Paeth's
    // prediction, the page writer's, in a tenth of the time.
    const std::size_t stride = std::size_t{width} * channels;
    Pixels filtered((stride + 1) * height);
    std::vector<std::uint8_t> above(stride);
    std::vector<std::uint8_t> row(stride);
    for (std::uint32_t y = 0; y < height; ++y) {
        if (stop.stop_requested()) {
            return stopped();
        }
        rows(y, row.data());
        auto* line = filtered.data() + (stride + 1) * y;
        line[0] = filter_up;
        for (std::size_t x = 0; x < stride; ++x) {
            line[x + 1] = static_cast<std::uint8_t>(row[x] - above[x]);
        }
        std::swap(row, above);
    }
    use_program_heap_for_libdeflate();
    const Compressor compressor(libdeflate_alloc_compressor(deflate_level), &libdeflate_free_compressor);
    if (!compressor) {
        throw std::bad_alloc();
    }
    const auto bound = libdeflate_zlib_compress_bound(compressor.get(), filtered.size());
    Pixels deflated(bound);
    const auto deflated_size = libdeflate_zlib_compress(compressor.get(), filtered.data(), filtered.size(),
                                                        deflated.data(), deflated.size());
    if (deflated_size == 0 || deflated_size > 0x7FFFFFFF) {
        return std::unexpected(refusal(PhotoRefusal::Kind::Failed, "libdeflate: the picture did not fit"));
    }
    filtered = {};
    if (stop.stop_requested()) {
        return stopped();
    }
    // The signature, the header, the data and the end, each chunk with its CRC.
    constexpr std::size_t header_chunk = chunk_frame + 13;
    shell::Bytes file;
    file.reserve(signature.size() + header_chunk + chunk_frame + deflated_size + chunk_frame);
    const auto put_chunk = [&file](std::string_view type, std::span<const std::uint8_t> data) {
        const auto start = file.size();
        file.resize(start + 8);
        put_u32(file.data() + start, static_cast<std::uint32_t>(data.size()));
        std::memcpy(file.data() + start + 4, type.data(), 4);
        file.insert(file.end(), data.begin(), data.end());
        const auto crc = chunk_crc(std::span(file).subspan(start + 4));
        file.resize(file.size() + 4);
        put_u32(file.data() + file.size() - 4, crc);
    };
    file.insert(file.end(), signature.begin(), signature.end());
    std::array<std::uint8_t, 13> fields{};
    put_u32(fields.data(), width);
    put_u32(fields.data() + 4, height);
    fields[8] = 8;                      // bits a sample
    fields[9] = channels == 4 ? 6 : 2;  // RGBA or RGB
    put_chunk("IHDR", fields);          // deflate, adaptive filters, no interlace: all 0
    put_chunk("IDAT", std::span(deflated).first(deflated_size));
    put_chunk("IEND", {});
    return file;
}

std::uint64_t png_encoding_bytes(std::uint64_t pixels, std::uint64_t height, std::size_t channels) {
    // The filtered rows; beside them libdeflate's bound of its output and its compressor (under 1 MiB at its
    // low levels); then the output beside the file made of it. The filtered rows' memory, let go of before
    // the file is made, may stay with the heap: all three are counted.
    const std::uint64_t filtered = pixels * channels + height;
    const std::uint64_t deflated = filtered + filtered / 64 + (std::uint64_t{1} << 16U);
    return filtered + deflated + deflated + (std::uint64_t{2} << 20U);
}

}  // namespace tollen::host
