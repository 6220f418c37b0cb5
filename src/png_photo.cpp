#include "src/png_photo.hpp"

#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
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
// The level of zlib's 1 (fastest) to 9 (smallest) each run of rows is deflated at.
constexpr int deflate_level = 2;
constexpr std::uint8_t filter_up = 2;
// The filtered bytes of one run of rows when the picture's size sets their number, and what a thread
// deflates between two looks at its stop token.
constexpr std::size_t segment_bytes = std::size_t{2} << 20U;
constexpr std::size_t deflate_piece = std::size_t{1} << 20U;
// What a run's deflated bytes grow by should deflate's bound for them fall short.
constexpr std::size_t deflated_growth = std::size_t{64} << 10U;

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
        state.refusal = PhotoRefusal::stopped();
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

// The picture data of `png`, whose chunks `read_png_header` has judged: the IDAT chunk's own data when
// there is one, else all of them joined into `joined`; none when they are not one run of chunks.
std::optional<std::span<const std::uint8_t>> picture_data(std::span<const std::uint8_t> png, Pixels& joined) {
    std::vector<std::span<const std::uint8_t>> parts;
    bool run_ended = false;
    for (std::size_t at = signature.size();;) {
        const std::uint32_t length = read_u32(png, at);
        const std::string_view type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
        if (type == "IEND") {
            break;
        }
        if (type == "IDAT") {
            if (run_ended) {
                return std::nullopt;
            }
            parts.push_back(png.subspan(at + 8, length));
        } else if (!parts.empty()) {
            run_ended = true;
        }
        at += chunk_frame + length;
    }
    if (parts.size() == 1) {
        return parts.front();
    }
    std::size_t size = 0;
    for (const auto part : parts) {
        size += part.size();
    }
    joined.resize(size);
    std::size_t at = 0;
    for (const auto part : parts) {
        std::memcpy(joined.data() + at, part.data(), part.size());
        at += part.size();
    }
    return std::span<const std::uint8_t>(joined);
}

// A pixel's samples widened, so that Paeth's predictor works on all of them at once.
using Lanes = std::int16_t __attribute__((vector_size(8)));  // NOLINT(readability-identifier-naming)

template <std::size_t Bpp>
Lanes lanes_at(const std::uint8_t* at) {
    Lanes lanes{};
    for (std::size_t index = 0; index < Bpp; ++index) {
        lanes[index] = at[index];
    }
    return lanes;
}

template <std::size_t Bpp>
void put_lanes(std::uint8_t* at, Lanes lanes) {
    for (std::size_t index = 0; index < Bpp; ++index) {
        at[index] = static_cast<std::uint8_t>(lanes[index]);
    }
}

Lanes absolute(Lanes lanes) {
    return lanes < 0 ? -lanes : lanes;
}

// The filter `filter` of one row undone: `raw` its filtered bytes, `above` the row above unfiltered (zeros
// above the first), into `out`, which may lie before `raw` in the same memory: each byte of `raw` is read
// before `out` is written over it. False for a filter PNG has not.
template <std::size_t Bpp>
bool unfilter_row(std::uint8_t filter, const std::uint8_t* raw, const std::uint8_t* above, std::uint8_t* out,
                  std::size_t stride) {
    constexpr std::uint8_t none = 0;
    constexpr std::uint8_t sub = 1;
    constexpr std::uint8_t up = 2;
    constexpr std::uint8_t average = 3;
    constexpr std::uint8_t paeth = 4;
    switch (filter) {
        case none:
            std::memmove(out, raw, stride);
            return true;
        case sub:
            std::memmove(out, raw, std::min(stride, Bpp));
            for (std::size_t x = Bpp; x < stride; ++x) {
                out[x] = static_cast<std::uint8_t>(raw[x] + out[x - Bpp]);
            }
            return true;
        case up:
            for (std::size_t x = 0; x < stride; ++x) {
                out[x] = static_cast<std::uint8_t>(raw[x] + above[x]);
            }
            return true;
        case average:
            for (std::size_t x = 0; x < stride; ++x) {
                const unsigned left = x >= Bpp ? out[x - Bpp] : 0U;
                out[x] = static_cast<std::uint8_t>(raw[x] + ((left + above[x]) >> 1U));
            }
            return true;
        case paeth: {
            // The neighbour nearest to left + above − above-left: left, above, above-left on a tie, in order.
            Lanes left{};
            Lanes above_left{};
            for (std::size_t x = 0; x < stride; x += Bpp) {
                const Lanes upper = lanes_at<Bpp>(above + x);
                const Lanes to_left = absolute(upper - above_left);
                const Lanes to_upper = absolute(left - above_left);
                const Lanes to_upper_left = absolute(left + upper - above_left - above_left);
                const Lanes nearest = (to_left <= to_upper && to_left <= to_upper_left) ? left
                                      : to_upper <= to_upper_left                       ? upper
                                                                                        : above_left;
                left = (lanes_at<Bpp>(raw + x) + nearest) & 0xFF;
                put_lanes<Bpp>(out + x, left);
                above_left = upper;
            }
            return true;
        }
        default:
            return false;
    }
}

// The rows inflated into `rows` (each a filter byte and `stride` bytes) unfiltered and moved up over their
// filter bytes, the first row to the start; false for an unknown filter or once `stop` is asked to stop.
template <std::size_t Bpp>
bool unfilter_rows(std::uint8_t* rows, std::size_t stride, std::uint32_t height,
                   const std::stop_token& stop) {
    const std::vector<std::uint8_t> zeros(stride);
    const std::uint8_t* above = zeros.data();
    for (std::size_t y = 0; y < height; ++y) {
        if (stop.stop_requested()) {
            return false;
        }
        const std::uint8_t* filtered = rows + y * (stride + 1);
        std::uint8_t* out = rows + y * stride;
        if (!unfilter_row<Bpp>(filtered[0], filtered + 1, above, out, stride)) {
            return false;
        }
        above = out;
    }
    return true;
}

struct DeflateFreer {
    void operator()(libdeflate_decompressor* decompressor) const {
        libdeflate_free_decompressor(decompressor);
    }
};

// `png` of `header` decoded without libpng where it is 8-bit RGB or RGBA without interlace or a transparent
// colour (see decode_png); none where it is of another kind or its data is not taken that way, for libpng to
// judge, and a refusal once `stop` is asked to stop.
std::optional<std::expected<Decoded, PhotoRefusal>> decode_plain_png(std::span<const std::uint8_t> png,
                                                                     const PngHeader& header,
                                                                     const std::stop_token& stop) {
    constexpr std::uint8_t rgb_colour = 2;
    constexpr std::uint8_t rgba_colour = 6;
    if (header.depth != 8 || (header.colour != rgb_colour && header.colour != rgba_colour) ||
        header.interlaced || header.colour_key) {
        return std::nullopt;
    }
    const auto stopped = [] { return std::unexpected(PhotoRefusal::stopped()); };
    if (stop.stop_requested()) {
        return stopped();
    }
    Pixels joined;
    const auto data = picture_data(png, joined);
    const std::unique_ptr<libdeflate_decompressor, DeflateFreer> decompressor(
        libdeflate_alloc_decompressor());
    if (!data || !decompressor) {
        return std::nullopt;
    }
    Decoded decoded{.width = header.width,
                    .height = header.height,
                    .orientation = 1,
                    .rgb = {},
                    .channels = header.colour == rgba_colour ? 4U : 3U};
    const std::size_t stride = std::size_t{header.width} * decoded.channels;
    decoded.rgb.resize((stride + 1) * header.height);
    std::size_t taken = 0;
    std::size_t inflated = 0;
    const auto result =
        libdeflate_zlib_decompress_ex(decompressor.get(), data->data(), data->size(), decoded.rgb.data(),
                                      decoded.rgb.size(), &taken, &inflated);
    if (result != LIBDEFLATE_SUCCESS || taken != data->size() || inflated != decoded.rgb.size()) {
        return std::nullopt;
    }
    joined = {};
    const bool whole = decoded.channels == 4
                           ? unfilter_rows<4>(decoded.rgb.data(), stride, header.height, stop)
                           : unfilter_rows<3>(decoded.rgb.data(), stride, header.height, stop);
    if (stop.stop_requested()) {
        return stopped();
    }
    if (!whole) {
        return std::nullopt;
    }
    decoded.rgb.resize(stride * header.height);
    drop_opaque_alpha(decoded);
    return decoded;
}

// One of zlib's deflate streams, raw (no zlib header or check), let go of however its use ends. Its
// memory comes from the program's heap without exceptions; a failed allocation throws std::bad_alloc.
class RawDeflater {
public:
    RawDeflater() {
        stream_.zalloc = [](voidpf /*opaque*/, uInt items, uInt size) -> voidpf {
            return ::operator new (std::size_t{items} * size, std::nothrow);
        };
        stream_.zfree = [](voidpf /*opaque*/, voidpf block) { ::operator delete(block, std::nothrow); };
        constexpr int raw_window_bits = -15;
        constexpr int memory_level = 8;
        if (deflateInit2(&stream_, deflate_level, Z_DEFLATED, raw_window_bits, memory_level,
                         Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
    }
    RawDeflater(const RawDeflater&) = delete;
    RawDeflater& operator=(const RawDeflater&) = delete;
    ~RawDeflater() { deflateEnd(&stream_); }

    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
};

// A run of filtered rows and what it is deflated into: a raw deflate stream that ends on a byte boundary
// (the last run's with the final block), and the Adler-32 of its rows.
struct Segment {
    std::span<const std::uint8_t> rows;
    Pixels deflated;
    uLong adler = 1;
};

// `segment`'s rows deflated; false when `stop` was asked to stop before their end.
bool deflate_segment(Segment& segment, bool last, const std::stop_token& stop) {
    RawDeflater deflater;
    auto& stream = deflater.stream();
    segment.deflated.resize(deflateBound(&stream, segment.rows.size()) + 16);
    auto left = segment.rows;
    for (;;) {
        if (stop.stop_requested()) {
            return false;
        }
        const auto piece = left.first(std::min(left.size(), deflate_piece));
        left = left.subspan(piece.size());
        segment.adler = adler32_z(segment.adler, piece.data(), piece.size());
        const int flush = !left.empty() ? Z_NO_FLUSH : last ? Z_FINISH : Z_FULL_FLUSH;
        stream.next_in = const_cast<Bytef*>(piece.data());  // zlib's input is not const; it only reads it
        stream.avail_in = static_cast<uInt>(piece.size());
        // Until zlib has room left over: all of the piece taken, and the flush or the end written whole.
        for (;;) {
            if (stream.total_out == segment.deflated.size()) {
                segment.deflated.resize(segment.deflated.size() + deflated_growth);
            }
            stream.next_out = segment.deflated.data() + stream.total_out;
            stream.avail_out = static_cast<uInt>(
                std::min<std::size_t>(segment.deflated.size() - stream.total_out, UINT_MAX));
            const int result = deflate(&stream, flush);
            if (stream.avail_out != 0 && (flush != Z_FINISH || result != Z_OK)) {
                break;
            }
        }
        if (left.empty()) {
            break;
        }
    }
    segment.deflated.resize(stream.total_out);
    return true;
}

// The runs of rows, handed to the deflating threads as their rows are filtered.
class SegmentQueue {
public:
    // One more run has its rows all filtered.
    void filtered() {
        {
            const std::lock_guard lock(mutex_);
            ++filtered_;
        }
        changed_.notify_all();
    }

    // No more runs will be filtered: all have been, or the encoding ends early.
    void close() {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
    }

    // The next run filtered and not yet taken, waited for; nullopt once there will be none.
    std::optional<std::size_t> take() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return next_ < filtered_ || closed_ || failure_; });
        if (next_ < filtered_ && !failure_) {
            return next_++;
        }
        return std::nullopt;
    }

    // What ended a thread's deflating: memory run out. The others take no more.
    void fail(std::exception_ptr failure) {
        {
            const std::lock_guard lock(mutex_);
            if (!failure_) {
                failure_ = std::move(failure);
            }
        }
        changed_.notify_all();
    }

    [[nodiscard]] std::exception_ptr failure() {
        const std::lock_guard lock(mutex_);
        return failure_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t filtered_ = 0;
    std::size_t next_ = 0;
    bool closed_ = false;
    std::exception_ptr failure_;
};

// Deflates the runs `queue` hands out until it hands out no more; false once one was stopped.
bool deflate_taken(SegmentQueue& queue, std::vector<Segment>& segments, const std::stop_token& stop) {
    bool whole = true;
    while (const auto index = queue.take()) {
        try {
            whole = deflate_segment(segments[*index], *index + 1 == segments.size(), stop) && whole;
        } catch (const std::bad_alloc&) {
            queue.fail(std::current_exception());
        }
    }
    return whole;
}

// The threads that deflate beside the caller's; closing the queue and joined however the encoding ends.
class Deflaters {
public:
    Deflaters(SegmentQueue& queue, std::vector<Segment>& segments, const std::stop_token& stop,
              std::size_t count)
        : queue_(queue) {
        threads_.reserve(count);
        for (std::size_t index = 0; index < count; ++index) {
            try {
                threads_.emplace_back([&queue, &segments, stop, this] {
                    if (!deflate_taken(queue, segments, stop)) {
                        stopped_.store(true);
                    }
                });
            } catch (const std::system_error&) {
                break;  // fewer threads, the caller's among them, deflate it
            }
        }
    }
    Deflaters(const Deflaters&) = delete;
    Deflaters& operator=(const Deflaters&) = delete;
    ~Deflaters() { join(); }

    // Waits for the threads, once the queue is closed; whether one of them was stopped.
    bool join() {
        queue_.close();
        for (auto& thread : threads_) {
            if (thread.joinable()) {
                thread.join();
            }
        }
        return stopped_.load();
    }

private:
    SegmentQueue& queue_;
    std::atomic<bool> stopped_ = false;
    std::vector<std::thread> threads_;
};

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
        } else if (type == "tRNS") {
            header->colour_key = true;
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
    header->data_bytes = data_bytes;
    return *header;
}

std::uint64_t png_decoding_bytes(const PngHeader& header) {
    // The pixels as RGBA at most; libpng's rows (two of the widest, 16-bit RGBA, and the one it transforms
    // in) and its structures. Libdeflate's way: the rows inflated with their filter bytes, beside the
    // picture data joined; it lets go of both before libpng's way starts.
    const std::uint64_t width = header.width;
    const std::uint64_t libpng =
        width * header.height * 4 + std::uint64_t{header.height} * sizeof(png_bytep) + width * 8 * 3;
    const std::uint64_t inflated = (width * 4 + 1) * header.height + header.data_bytes;
    return std::max(libpng, inflated) + (std::uint64_t{1} << 20U);
}

std::expected<Decoded, PhotoRefusal> decode_png(std::span<const std::uint8_t> png,
                                                const std::stop_token& stop) {
    const auto header = read_png_header(png);
    if (!header) {
        return std::unexpected(header.error());
    }
    if (auto plain = decode_plain_png(png, *header, stop)) {
        return std::move(*plain);
    }
    return decode_png_with_libpng(png, stop);
}

std::expected<Decoded, PhotoRefusal> decode_png_with_libpng(std::span<const std::uint8_t> png,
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
        return std::unexpected(PhotoRefusal::out_of_memory());
    }
    if (!read_into(*state)) {
        if (state->refusal) {
            return std::unexpected(*state->refusal);
        }
        if (state->out_of_memory) {
            return std::unexpected(PhotoRefusal::out_of_memory());
        }
        return std::unexpected(damaged(std::string("libpng: ") + state->message.data()));
    }
    drop_opaque_alpha(state->decoded);
    return std::move(state->decoded);
}

std::expected<shell::Bytes, PhotoRefusal> encode_png(std::uint32_t width, std::uint32_t height,
                                                     std::size_t channels, const PngRows& rows,
                                                     const std::stop_token& stop, std::size_t segments) {
    const auto stopped = [] { return std::unexpected(PhotoRefusal::stopped()); };
    // Each row as the difference from the row above (the filter "up"): for photos as small as Paeth's
    // prediction, the page writer's, in a tenth of the time.
    const std::size_t stride = std::size_t{width} * channels;
    Pixels filtered((stride + 1) * height);
    // The runs of rows, each deflated on its own, so that several threads deflate the picture at once and
    // the first begin while later rows are still being given.
    const std::size_t wanted =
        segments != 0 ? segments : (filtered.size() + segment_bytes - 1) / segment_bytes;
    const std::size_t count = std::clamp<std::size_t>(wanted, 1, std::max<std::uint32_t>(height, 1));
    std::vector<Segment> runs(count);
    const auto first_row = [&](std::size_t run) {
        return static_cast<std::uint32_t>(std::uint64_t{height} * run / count);
    };
    for (std::size_t run = 0; run < count; ++run) {
        runs[run].rows = std::span<const std::uint8_t>(filtered).subspan(
            (stride + 1) * first_row(run), (stride + 1) * (first_row(run + 1) - first_row(run)));
    }
    SegmentQueue queue;
    std::vector<std::uint8_t> above(stride);
    std::vector<std::uint8_t> row(stride);
    bool whole = true;
    {
        Deflaters deflaters(queue, runs, stop, std::min(count, max_png_threads) - 1);
        std::size_t run = 0;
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
            for (; run < count && first_row(run + 1) == y + 1; ++run) {
                queue.filtered();
            }
        }
        for (; run < count; ++run) {
            queue.filtered();  // a picture of no rows: its one run, of nothing
        }
        queue.close();
        whole = deflate_taken(queue, runs, stop);
        whole = !deflaters.join() && whole;
    }
    if (const auto failure = queue.failure()) {
        std::rethrow_exception(failure);
    }
    if (!whole || stop.stop_requested()) {
        return stopped();
    }
    // One zlib stream of the runs: its header (deflate with a 32 KiB window, no dictionary, the check bits
    // making it a multiple of 31), the runs in order, and the Adler-32 of all the rows.
    constexpr std::array<std::uint8_t, 2> zlib_header = {0x78, 0x5E};
    uLong adler = 1;
    std::size_t data_size = zlib_header.size() + 4;
    for (const auto& each : runs) {
        adler = adler32_combine(adler, each.adler, static_cast<z_off_t>(each.rows.size()));
        data_size += each.deflated.size();
    }
    filtered = {};
    if (data_size > 0x7FFFFFFF) {
        return std::unexpected(refusal(PhotoRefusal::Kind::Failed, "deflate: the picture did not fit"));
    }
    std::array<std::uint8_t, 4> check{};
    put_u32(check.data(), static_cast<std::uint32_t>(adler));
    std::vector<std::span<const std::uint8_t>> data = {zlib_header};
    for (const auto& each : runs) {
        data.emplace_back(each.deflated);
    }
    data.emplace_back(check);
    // The signature, the header, the data and the end, each chunk with its CRC.
    constexpr std::size_t header_chunk = chunk_frame + 13;
    shell::Bytes file;
    file.reserve(signature.size() + header_chunk + chunk_frame + data_size + chunk_frame);
    const auto put_chunk = [&file](std::string_view type,
                                   std::span<const std::span<const std::uint8_t>> pieces) {
        const auto start = file.size();
        std::size_t length = 0;
        for (const auto piece : pieces) {
            length += piece.size();
        }
        file.resize(start + 8);
        put_u32(file.data() + start, static_cast<std::uint32_t>(length));
        std::memcpy(file.data() + start + 4, type.data(), 4);
        for (const auto piece : pieces) {
            file.insert(file.end(), piece.begin(), piece.end());
        }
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
    const std::array<std::span<const std::uint8_t>, 1> header_data = {fields};
    put_chunk("IHDR", header_data);  // deflate, adaptive filters, no interlace: all 0
    put_chunk("IDAT", data);
    put_chunk("IEND", {});
    return file;
}

std::uint64_t png_encoding_bytes(std::uint64_t pixels, std::uint64_t height, std::size_t channels) {
    // The filtered rows; beside them the runs deflated (deflate's bound of each and what it may grow by)
    // and the threads' deflate streams (under 300 KiB each, their stacks besides); then the runs beside the
    // file made of them. The filtered rows' memory, let go of before the file is made, may stay with the
    // heap: all three are counted.
    const std::uint64_t filtered = pixels * channels + height;
    const std::uint64_t deflated = filtered + filtered / 64 + max_png_segments * deflated_growth;
    return filtered + deflated + deflated + (std::uint64_t{4} << 20U);
}

}  // namespace tollen::host
