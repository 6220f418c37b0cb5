#include "src/photo_conversion.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <stop_token>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>
// After jpeglib.h: the codes of its messages.
#include <jerror.h>
#include <lcms2.h>
#include <webp/encode.h>

#include "shell/commands/command_arguments.hpp"
#include "src/held_files.hpp"
#include "src/own_command_replies.hpp"
#include "src/own_page_commands.hpp"
#include "src/photo_pixels.hpp"
#include "src/photo_structure.hpp"
#include "src/photo_work.hpp"
#include "src/png_photo.hpp"
#include "src/sent_photos.hpp"
#include "support/decimal.hpp"
#include "support/huge_pages.hpp"

namespace tollen::host {
namespace {

constexpr std::size_t channels = 3;
// The quality of the copies made for showing, as the page's own copies.
constexpr int copy_quality = 92;

constexpr std::string_view jpeg_preview_reason = "not a JPEG, the one kind of photo previewed here";
constexpr std::string_view webp_side_reason = "wider or taller than the 16383 pixels a WebP holds";

// libjpeg reports a fatal error through `error_exit`, which must not return; the documented way out is a
// jump back to the call that started the work. The same jump ends a decode at its first warning of damaged
// data (a file cut short among them: such a photo is damaged, so decoding the rest is wasted), at a scan past
// `max_photo_scans`, and when `stop` is asked to stop; the refusal is then in `refusal`.
struct ErrorTrap {
    jpeg_error_mgr manager{};
    jpeg_progress_mgr progress{};
    std::jmp_buf jump{};
    bool stop_at_warning = false;
    std::stop_token stop;
    std::optional<PhotoRefusal> refusal;
    int code = 0;  // the message code of the error that ended the work
    std::array<char, JMSG_LENGTH_MAX> message{};
};

ErrorTrap& trap_of(j_common_ptr info) {
    return *static_cast<ErrorTrap*>(info->client_data);
}

[[noreturn]] void jump_out(ErrorTrap& trap) {
    std::longjmp(trap.jump, 1);  // NOLINT(cert-err52-cpp): libjpeg's error exit may not return
}

[[noreturn]] void trap_exit(j_common_ptr info) {
    auto& trap = trap_of(info);
    trap.code = info->err->msg_code;
    (*info->err->format_message)(info, trap.message.data());
    jump_out(trap);
}

// Whether a warning says that the picture's data is damaged: cut short, corrupt, or out of sequence, so that
// libjpeg would draw grey or guess where it cannot read. Warnings about what surrounds the picture (stray
// bytes between two segments, an unknown JFIF revision or Adobe transform, a broken colour profile, which
// is judged on its own) leave every pixel as the file holds it; cameras and editors write such files.
bool warns_of_damage(int code) {
    switch (code) {
        case JWRN_ARITH_BAD_CODE:
        case JWRN_BOGUS_PROGRESSION:
        case JWRN_HIT_MARKER:
        case JWRN_HUFF_BAD_CODE:
        case JWRN_JPEG_EOF:
        case JWRN_MUST_RESYNC:
        case JWRN_NOT_SEQUENTIAL:
            return true;
        default:
            return false;
    }
}

void trap_message(j_common_ptr info, int level) {
    auto& trap = trap_of(info);
    if (level < 0 && trap.stop_at_warning && warns_of_damage(info->err->msg_code)) {
        (*info->err->format_message)(info, trap.message.data());
        trap.refusal = refusal(PhotoRefusal::Kind::Damaged,
                               std::string("the decoder warned about the file: ") + trap.message.data());
        jump_out(trap);
    }
}

// Called by libjpeg before each row and, while it reads a file of several scans, before each part of one.
void watch_progress(j_common_ptr info) {
    auto& trap = trap_of(info);
    if (trap.stop.stop_requested()) {
        trap.refusal = PhotoRefusal::stopped();
        jump_out(trap);
    }
    if (info->is_decompressor != 0 &&
        reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > max_photo_scans) {
        // No photo has so many; a file made to hold the decoder, refused rather than left to the page's.
        trap.refusal = refusal(PhotoRefusal::Kind::Damaged, "more than " + std::to_string(max_photo_scans) +
                                                                " scans, more than a camera writes");
        jump_out(trap);
    }
}

void install_trap(ErrorTrap& trap, j_common_ptr info) {
    info->err = jpeg_std_error(&trap.manager);
    trap.manager.error_exit = &trap_exit;
    trap.manager.emit_message = &trap_message;
    trap.progress.progress_monitor = &watch_progress;
    info->client_data = &trap;
}

// Hands libjpeg the trap's progress monitor; after `jpeg_create_*`, which clears the field.
void watch_with(ErrorTrap& trap, j_common_ptr info) {
    info->progress = &trap.progress;
}

std::string failed(const ErrorTrap& trap) {
    return std::string("libjpeg: ") + trap.message.data();
}

// What libjpeg's giving up on a photo says of it: a JPEG of a kind it cannot take (the page's decoder may),
// or else a damaged file.
PhotoRefusal::Kind decoder_verdict(const ErrorTrap& trap) {
    switch (trap.code) {
        case JERR_BAD_PRECISION:
        case JERR_NOT_COMPILED:
        case JERR_NOTIMPL:
        case JERR_CONVERSION_NOTIMPL:
        case JERR_ARITH_NOTIMPL:
        case JERR_IMAGE_TOO_BIG:
        case JERR_WIDTH_OVERFLOW:
        case JERR_OUT_OF_MEMORY:
            return PhotoRefusal::Kind::LeftToPage;
        default:
            return PhotoRefusal::Kind::Damaged;
    }
}

// Why the work the trap watched ended early: the reason it gave, or libjpeg's verdict.
PhotoRefusal refusal_of(const ErrorTrap& trap) {
    return trap.refusal ? *trap.refusal : refusal(decoder_verdict(trap), failed(trap));
}

std::uint32_t read_u16(std::span<const std::uint8_t> bytes, std::size_t at, bool big_endian) {
    const auto first = bytes[at];
    const auto second = bytes[at + 1];
    return big_endian ? (first << 8U) | second : (second << 8U) | first;
}

std::uint32_t read_u32(std::span<const std::uint8_t> bytes, std::size_t at, bool big_endian) {
    const auto high = read_u16(bytes, big_endian ? at : at + 2, big_endian);
    const auto low = read_u16(bytes, big_endian ? at + 2 : at, big_endian);
    return (high << 16U) | low;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

std::span<const std::uint8_t> payload_of(const jpeg_saved_marker_ptr marker) {
    return {marker->data, marker->data_length};
}

// What a decode may take on: the most pixels a side (with the reason given past it), and when to stop;
// with a side shown, it decodes at libjpeg's cheapest scale for it (`shown_scale`).
struct DecodeLimits {
    std::uint32_t max_side = std::numeric_limits<std::uint32_t>::max();
    std::string_view side_refusal;
    std::stop_token stop;
    std::uint32_t shown_side = 0;  // none: whole
};

// The scale libjpeg decodes a `width` × `height` photo at to show it at `side`: 1 / the result, the smallest
// of an eighth, a quarter and a half whose longer side is not below `side` (libjpeg rounds sides up), else 1.
std::uint32_t shown_scale(std::uint64_t width, std::uint64_t height, std::uint32_t side) {
    const auto longer = std::max(width, height);
    for (const std::uint32_t denominator : {8U, 4U, 2U}) {
        if ((longer + denominator - 1) / denominator >= side) {
            return denominator;
        }
    }
    return 1;
}

DecodeLimits stopping_at(std::stop_token stop) {
    DecodeLimits limits;
    limits.stop = std::move(stop);
    return limits;
}

// Everything a decode changes lives here, behind one pointer that does not change once the jump is set.
// libjpeg's structure is let go of with the state, however the decode ends (a jump, a refusal, or an
// exception such as a failed allocation).
struct DecodeState {
    std::span<const std::uint8_t> jpeg;
    DecodeLimits limits;
    bool header_only = false;  // stop once the header is judged
    jpeg_decompress_struct info{};
    ErrorTrap trap;
    Decoded decoded;
    std::vector<std::uint8_t> profile;  // the colour profile, if the photo has one

    DecodeState() = default;
    DecodeState(const DecodeState&) = delete;
    DecodeState& operator=(const DecodeState&) = delete;
    ~DecodeState() { jpeg_destroy_decompress(&info); }
};

// Why the header of `info` is refused, or nothing: what the page's decoder draws otherwise, more than the
// pixels converted here.
[[nodiscard]] std::optional<PhotoRefusal> header_refusal(const jpeg_decompress_struct& info) {
    if (info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_GRAYSCALE &&
        info.jpeg_color_space != JCS_RGB) {
        return refusal(PhotoRefusal::Kind::LeftToPage, "a colour space other than YCbCr, RGB or grey");
    }
    if (std::uint64_t{info.image_width} * info.image_height > max_photo_pixels) {
        return refusal(PhotoRefusal::Kind::LeftToPage, "more pixels than converted here");
    }
    return std::nullopt;
}

// The decoding's steps, any of which may jump back to `decode_into`: nothing here may hold an object with a
// destructor across a call into libjpeg. Kept out of line so that the function with the jump is only that.
// Nothing large is allocated before the header is judged.
[[gnu::noinline]] bool decode_steps(DecodeState& state) {
    auto& info = state.info;
    const auto jpeg = state.jpeg;
    jpeg_create_decompress(&info);
    watch_with(state.trap, reinterpret_cast<j_common_ptr>(&info));
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    // Only the segments' lengths while the header is judged.
    const unsigned int kept = state.header_only ? 0 : 0xFFFF;
    jpeg_save_markers(&info, JPEG_APP0 + 1, kept);
    jpeg_save_markers(&info, JPEG_APP0 + 2, kept);
    jpeg_read_header(&info, TRUE);
    state.trap.refusal = header_refusal(info);
    if (state.trap.refusal) {
        return false;
    }
    if (info.image_width > state.limits.max_side || info.image_height > state.limits.max_side) {
        state.trap.refusal = refusal(PhotoRefusal::Kind::LeftToPage, std::string(state.limits.side_refusal));
        return false;
    }
    if (state.header_only) {
        return true;
    }
    bool orientation_found = false;
    for (auto* marker = info.marker_list; marker != nullptr; marker = marker->next) {
        const auto payload = payload_of(marker);
        if (marker->marker == JPEG_APP0 + 1 && !orientation_found &&
            starts_with(payload, std::string_view("Exif\0\0", 6))) {
            state.decoded.orientation = exif_orientation(payload);
            orientation_found = true;
        }
    }
    JOCTET* profile = nullptr;
    unsigned int profile_size = 0;
    if (jpeg_read_icc_profile(&info, &profile, &profile_size) != 0) {
        const std::unique_ptr<JOCTET, decltype(&std::free)> owned(profile, &std::free);
        state.profile.assign(owned.get(), owned.get() + profile_size);
    }
    info.out_color_space = JCS_EXT_RGB;
    if (state.limits.shown_side != 0) {
        info.scale_num = 1;
        info.scale_denom = shown_scale(info.image_width, info.image_height, state.limits.shown_side);
    }
    jpeg_start_decompress(&info);
    auto& decoded = state.decoded;
    decoded.width = info.output_width;
    decoded.height = info.output_height;
    decoded.full_width = info.image_width;
    decoded.full_height = info.image_height;
    const std::size_t stride = std::size_t{decoded.width} * channels;
    decoded.rgb.resize(stride * decoded.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = decoded.rgb.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// What judging a photo changes, behind one pointer that does not change once the jump is set.
// libjpeg's structure is let go of with the state, as `DecodeState`'s.
struct JudgeState {
    std::span<const std::uint8_t> jpeg;
    jpeg_decompress_struct info{};
    ErrorTrap trap;
    std::vector<std::uint8_t> row;

    JudgeState() = default;
    JudgeState(const JudgeState&) = delete;
    JudgeState& operator=(const JudgeState&) = delete;
    ~JudgeState() { jpeg_destroy_decompress(&info); }
};

// The photo decoded at an eighth of its size, row by row into one row, to the end of its data; any step may
// jump back to `judge_into`. False for a photo over `max_photo_pixels`, which is not judged here.
[[gnu::noinline]] bool judge_steps(JudgeState& state) {
    auto& info = state.info;
    jpeg_create_decompress(&info);
    watch_with(state.trap, reinterpret_cast<j_common_ptr>(&info));
    jpeg_mem_src(&info, state.jpeg.data(), static_cast<unsigned long>(state.jpeg.size()));
    jpeg_read_header(&info, TRUE);
    if (std::uint64_t{info.image_width} * info.image_height > max_photo_pixels) {
        return false;
    }
    info.scale_num = 1;
    info.scale_denom = 8;
    info.dct_method = JDCT_IFAST;
    info.do_fancy_upsampling = FALSE;
    jpeg_start_decompress(&info);
    state.row.resize(std::size_t{info.output_width} * static_cast<std::size_t>(info.output_components));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = state.row.data();
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    return true;
}

// Whether the judged photo is damaged, as `decode` would refuse it: a warning, more scans than converted,
// or libjpeg giving up on it for anything but a kind of JPEG it cannot take.
bool judge_into(JudgeState& state) {
    install_trap(state.trap, reinterpret_cast<j_common_ptr>(&state.info));
    state.trap.stop_at_warning = true;
    if (setjmp(state.trap.jump) != 0) {  // NOLINT(cert-err52-cpp): see ErrorTrap
        return refusal_of(state.trap).kind == PhotoRefusal::Kind::Damaged;
    }
    judge_steps(state);
    return false;
}

template <class Handle, auto close>
using Owned = std::unique_ptr<std::remove_pointer_t<Handle>, decltype([](Handle handle) { close(handle); })>;

// The photo's colours taken from its colour profile to sRGB, as the web view shows them and as its canvas
// holds them; false for a profile that little CMS cannot read or that is not one of RGB.
bool to_srgb(Decoded& photo, std::span<const std::uint8_t> profile) {
    const Owned<cmsHPROFILE, cmsCloseProfile> source(
        cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData) {
        return false;
    }
    const Owned<cmsHPROFILE, cmsCloseProfile> srgb(cmsCreate_sRGBProfile());
    const Owned<cmsHTRANSFORM, cmsDeleteTransform> transform(
        cmsCreateTransform(source.get(), TYPE_RGB_8, srgb.get(), TYPE_RGB_8, INTENT_PERCEPTUAL, 0));
    if (!transform) {
        return false;
    }
    cmsDoTransform(transform.get(), photo.rgb.data(), photo.rgb.data(),
                   static_cast<cmsUInt32Number>(std::size_t{photo.width} * photo.height));
    return true;
}

// Decodes `state.jpeg` into `state.decoded`; false when the photo is refused, with the reason in
// `state.refusal` or, when libjpeg gave up, in the trap.
bool decode_into(DecodeState& state) {
    install_trap(state.trap, reinterpret_cast<j_common_ptr>(&state.info));
    state.trap.stop_at_warning = true;
    state.trap.stop = state.limits.stop;
    if (setjmp(state.trap.jump) != 0) {  // NOLINT(cert-err52-cpp): see ErrorTrap
        return false;
    }
    return decode_steps(state);
}

std::expected<Decoded, PhotoRefusal> decode(std::span<const std::uint8_t> jpeg, const DecodeLimits& limits) {
    const auto state = std::make_unique<DecodeState>();
    state->jpeg = jpeg;
    state->limits = limits;
    if (!decode_into(*state)) {
        return std::unexpected(refusal_of(state->trap));
    }
    if (!state->profile.empty() && !to_srgb(state->decoded, state->profile)) {
        return std::unexpected(
            refusal(PhotoRefusal::Kind::LeftToPage, "a colour profile not of RGB or not readable"));
    }
    return std::move(state->decoded);
}

bool is_jpeg(std::span<const std::uint8_t> bytes) {
    return starts_with(bytes, "\xFF\xD8\xFF");
}

PhotoRefusal not_a_jpeg() {
    return refusal(PhotoRefusal::Kind::LeftToPage, "not a JPEG or a PNG");
}

// `photo` decoded as `decode` does, once its first bytes show a JPEG, or as `decode_png` does a PNG
// (within the same sides).
std::expected<Decoded, PhotoRefusal> decode_photo(std::span<const std::uint8_t> photo,
                                                  const DecodeLimits& limits) {
    if (is_png(photo)) {
        auto decoded = decode_png(photo, limits.stop);
        if (decoded && (decoded->width > limits.max_side || decoded->height > limits.max_side)) {
            return std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage, std::string(limits.side_refusal)));
        }
        return decoded;
    }
    if (!is_jpeg(photo)) {
        return std::unexpected(not_a_jpeg());
    }
    return decode(photo, limits);
}

// `photo` laid on white where it has alpha, as RGB: each colour blended with white by its alpha, as the
// page's BMP writer blends it (web/tools/image/bmpWriter.ts) and as the page paints white behind a
// picture it writes as JPEG.
Decoded on_white(Decoded photo) {
    if (photo.channels != 4) {
        return photo;
    }
    const std::size_t pixels = std::size_t{photo.width} * photo.height;
    auto* bytes = photo.rgb.data();
    for (std::size_t index = 0; index < pixels; ++index) {
        const auto* rgba = bytes + index * 4;
        const unsigned alpha = rgba[3];
        const unsigned white = 255 * (255 - alpha);
        std::array<std::uint8_t, channels> rgb{};
        for (std::size_t channel = 0; channel < channels; ++channel) {
            // Rounded: (colour × alpha + 255 × (255 − alpha)) / 255, halves upward.
            rgb[channel] = static_cast<std::uint8_t>((rgba[channel] * alpha + white + 127) / 255);
        }
        std::memcpy(bytes + index * channels, rgb.data(), channels);
    }
    photo.rgb.resize(pixels * channels);
    photo.channels = channels;
    return photo;
}

// The photo as shown: its size once turned upright, and where each shown pixel comes from.
class UprightView {
public:
    explicit UprightView(const Decoded& photo) : photo_(photo), turned_(photo.orientation >= 5) {}

    [[nodiscard]] std::uint32_t width() const { return turned_ ? photo_.height : photo_.width; }
    [[nodiscard]] std::uint32_t height() const { return turned_ ? photo_.width : photo_.height; }
    [[nodiscard]] std::size_t pixel_size() const { return photo_.channels; }

    // The shown row `y` (from the top) into `row`, width() pixels of the photo's channels.
    void row(std::uint32_t y, std::uint8_t* row) const {
        const auto pixel = photo_.channels;
        const auto stride = std::size_t{photo_.width} * pixel;
        if (photo_.orientation <= 1 || photo_.orientation > 8) {
            std::memcpy(row, photo_.rgb.data() + stride * y, stride);
            return;
        }
        const auto last_x = photo_.width - 1;
        const auto last_y = photo_.height - 1;
        for (std::uint32_t x = 0; x < width(); ++x) {
            const auto [source_x, source_y] = source_of(x, y, last_x, last_y);
            std::memcpy(row + std::size_t{x} * pixel,
                        photo_.rgb.data() + stride * source_y + std::size_t{source_x} * pixel, pixel);
        }
    }

    // Whether its rows are the photo's columns.
    [[nodiscard]] bool turned() const { return turned_; }

    // The shown rows `y` to `y` + `count` into `rows`, one after another, as `row` gives each. The rows of a
    // turned photo are its columns: they are read in tiles, a run of `count` pixels of each stored row
    // for all of them at once, rather than a pixel a stored row for each.
    void rows(std::uint32_t y, std::uint32_t count, std::uint8_t* into) const {
        const auto pixel = photo_.channels;
        const std::size_t shown_stride = std::size_t{width()} * pixel;
        if (!turned_) {
            for (std::uint32_t index = 0; index < count; ++index) {
                row(y + index, into + shown_stride * index);
            }
            return;
        }
        if (count == 0) {
            return;
        }
        const auto stride = std::size_t{photo_.width} * pixel;
        const auto last_x = photo_.width - 1;
        const auto last_y = photo_.height - 1;
        // Along a shown row the stored row changes; down the shown rows, the stored column, one to the right
        // (5 and 6) or to the left (7 and 8).
        const bool leftward = photo_.orientation == 7 || photo_.orientation == 8;
        const std::ptrdiff_t step =
            leftward ? -static_cast<std::ptrdiff_t>(pixel) : static_cast<std::ptrdiff_t>(pixel);
        for (std::uint32_t x = 0; x < width(); ++x) {
            const auto [source_x, source_y] = source_of(x, y, last_x, last_y);
            const auto* from = photo_.rgb.data() + stride * source_y + std::size_t{source_x} * pixel;
            auto* to = into + std::size_t{x} * pixel;
            for (std::uint32_t index = 0; index < count; ++index, from += step, to += shown_stride) {
                std::memcpy(to, from, pixel);
            }
        }
    }

private:
    // The stored pixel shown at (x, y), by the EXIF orientation's meaning.
    [[nodiscard]] std::pair<std::uint32_t, std::uint32_t> source_of(std::uint32_t x, std::uint32_t y,
                                                                    std::uint32_t last_x,
                                                                    std::uint32_t last_y) const {
        switch (photo_.orientation) {
            case 2:
                return {last_x - x, y};  // mirrored left to right
            case 3:
                return {last_x - x, last_y - y};  // half a turn
            case 4:
                return {x, last_y - y};  // mirrored top to bottom
            case 5:
                return {y, x};  // mirrored along the falling diagonal
            case 6:
                return {y, last_y - x};  // to be turned a quarter clockwise
            case 7:
                return {last_x - y, last_y - x};  // mirrored along the rising diagonal
            case 8:
                return {last_x - y, x};  // to be turned a quarter anticlockwise
            default:
                return {x, y};
        }
    }

    const Decoded& photo_;
    bool turned_;
};

// The shown rows of `view` one at a time, in order, made a strip of rows at once (tiled, for a turned
// photo); the strip is a few hundred KiB for a 12-megapixel photo.
class UprightRows {
public:
    explicit UprightRows(const UprightView& view)
        : view_(view),
          strip_rows_(view.turned() ? strip_height : 1),
          strip_(std::size_t{view.width()} * view.pixel_size() * strip_rows_) {}

    // The shown row `y`, whole: valid until the next call.
    const std::uint8_t* row(std::uint32_t y) {
        if (y < first_ || y >= first_ + filled_) {
            first_ = y;
            filled_ = std::min(strip_rows_, view_.height() - y);
            view_.rows(first_, filled_, strip_.data());
        }
        return strip_.data() + std::size_t{y - first_} * view_.width() * view_.pixel_size();
    }

private:
    static constexpr std::uint32_t strip_height = 16;

    const UprightView& view_;
    std::uint32_t strip_rows_;
    Pixels strip_;
    std::uint32_t first_ = 0;
    std::uint32_t filled_ = 0;
};

// `view` scaled down to fit `side` × `side` (never enlarged, as the page's copies are), each pixel the
// mean of the pixels it covers; upright already.
Decoded shrunk(const UprightView& view, std::uint32_t side) {
    const std::uint64_t width = view.width();
    const std::uint64_t height = view.height();
    const double scale =
        std::min(1.0, static_cast<double>(side) / static_cast<double>(std::max(width, height)));
    Decoded copy;
    copy.width =
        static_cast<std::uint32_t>(std::max<long>(1, std::lround(static_cast<double>(width) * scale)));
    copy.height =
        static_cast<std::uint32_t>(std::max<long>(1, std::lround(static_cast<double>(height) * scale)));
    copy.rgb.resize(std::size_t{copy.width} * copy.height * channels);
    // One row of the copy at a time: the photo's rows come in order, and each copy row takes a run of them.
    // The copy column of each photo column, and how many photo columns each copy column takes, are worked
    // out once: a division for every pixel took a third of a phone photo's preview.
    std::vector<std::uint32_t> column_of(width);
    std::vector<std::uint64_t> columns_in(copy.width);
    for (std::uint64_t x = 0; x < width; ++x) {
        column_of[x] = static_cast<std::uint32_t>(x * copy.width / width);
        columns_in[column_of[x]] += 1;
    }
    std::vector<std::uint64_t> sums(std::size_t{copy.width} * channels);
    std::vector<std::uint8_t> row(width * channels);
    std::uint64_t rows_in = 0;
    const auto flush = [&](std::uint64_t copy_y) {
        auto* target = copy.rgb.data() + copy_y * copy.width * channels;
        for (std::size_t x = 0; x < copy.width; ++x) {
            const std::uint64_t count = std::max<std::uint64_t>(1, columns_in[x] * rows_in);
            for (std::size_t channel = 0; channel < channels; ++channel) {
                const auto at = x * channels + channel;
                target[at] = static_cast<std::uint8_t>((sums[at] + count / 2) / count);
            }
        }
        std::ranges::fill(sums, 0);
        rows_in = 0;
    };
    std::uint64_t current = 0;
    for (std::uint32_t y = 0; y < height; ++y) {
        const std::uint64_t copy_y = std::uint64_t{y} * copy.height / height;
        if (copy_y != current) {
            flush(current);
            current = copy_y;
        }
        view.row(y, row.data());
        rows_in += 1;
        const auto* pixel = row.data();
        for (std::uint64_t x = 0; x < width; ++x, pixel += channels) {
            auto* sum = sums.data() + std::size_t{column_of[x]} * channels;
            sum[0] += pixel[0];
            sum[1] += pixel[1];
            sum[2] += pixel[2];
        }
    }
    flush(current);
    return copy;
}

// As `DecodeState` for encoding: libjpeg's structure and its output let go of however the encoding ends.
struct EncodeState {
    jpeg_compress_struct info{};
    ErrorTrap trap;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<std::uint8_t> row;

    EncodeState() = default;
    EncodeState(const EncodeState&) = delete;
    EncodeState& operator=(const EncodeState&) = delete;
    ~EncodeState() {
        jpeg_destroy_compress(&info);
        std::free(buffer);  // NOLINT(cppcoreguidelines-no-malloc): libjpeg's memory destination allocates it
    }
};

// The encoding's steps, as `decode_steps` for decoding.
[[gnu::noinline]] void encode_steps(EncodeState& state, const UprightView& view, int quality) {
    auto& info = state.info;
    jpeg_create_compress(&info);
    watch_with(state.trap, reinterpret_cast<j_common_ptr>(&info));
    jpeg_mem_dest(&info, &state.buffer, &state.size);
    info.image_width = view.width();
    info.image_height = view.height();
    info.input_components = channels;
    info.in_color_space = JCS_EXT_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_start_compress(&info, TRUE);
    state.row.resize(std::size_t{view.width()} * channels);
    while (info.next_scanline < info.image_height) {
        view.row(info.next_scanline, state.row.data());
        JSAMPROW row = state.row.data();
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
}

bool encode_into(EncodeState& state, const UprightView& view, int quality, const std::stop_token& stop) {
    install_trap(state.trap, reinterpret_cast<j_common_ptr>(&state.info));
    state.trap.stop = stop;
    if (setjmp(state.trap.jump) != 0) {  // NOLINT(cert-err52-cpp): see ErrorTrap
        return false;
    }
    encode_steps(state, view, quality);
    return true;
}

std::expected<shell::Bytes, PhotoRefusal> encode_jpeg(const UprightView& view, int quality,
                                                      const std::stop_token& stop) {
    const auto state = std::make_unique<EncodeState>();
    if (!encode_into(*state, view, quality, stop)) {
        return std::unexpected(state->trap.refusal
                                   ? *state->trap.refusal
                                   : refusal(PhotoRefusal::Kind::Failed, failed(state->trap)));
    }
    return shell::Bytes(state->buffer, state->buffer + state->size);
}

// `view` as a 24-bit BMP, as the page writes one: rows from the bottom, each pixel blue, green, red, each
// row padded to four bytes, 72 dots per inch.
shell::Bytes encode_bmp(const UprightView& view) {
    constexpr std::size_t file_header_size = 14;
    constexpr std::size_t info_header_size = 40;
    constexpr std::uint32_t dots_per_metre = 2835;
    const std::size_t width = view.width();
    const std::size_t height = view.height();
    const std::size_t row_size = (width * channels + 3) / 4 * 4;
    const std::size_t pixels_at = file_header_size + info_header_size;
    shell::Bytes bytes(pixels_at + row_size * height);  // the padding stays zero
    const auto put = [&bytes](std::size_t at, std::uint32_t value, std::size_t size) {
        for (std::size_t index = 0; index < size; ++index) {
            bytes[at + index] = static_cast<std::uint8_t>((value >> (8 * index)) & 0xFFU);
        }
    };
    // Every field fits: a photo converted here has at most `max_photo_pixels`, under 256 MiB as a BMP.
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, static_cast<std::uint32_t>(bytes.size()), 4);
    put(10, static_cast<std::uint32_t>(pixels_at), 4);
    put(14, static_cast<std::uint32_t>(info_header_size), 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);  // positive: the last row comes first
    put(26, 1, 2);                                   // planes
    put(28, 24, 2);                                  // bits per pixel; 0 at 30: no compression
    put(34, static_cast<std::uint32_t>(row_size * height), 4);
    put(38, dots_per_metre, 4);
    put(42, dots_per_metre, 4);
    for (std::size_t y = 0; y < height; ++y) {
        auto* row = bytes.data() + pixels_at + (height - 1 - y) * row_size;
        view.row(static_cast<std::uint32_t>(y), row);
        for (std::size_t x = 0; x < width; ++x) {
            std::swap(row[x * channels], row[x * channels + 2]);
        }
    }
    return bytes;
}

// libwebp's progress hook: go on unless the conversion was asked to stop.
int webp_goes_on(int /*percent*/, const WebPPicture* picture) {
    return static_cast<const std::stop_token*>(picture->user_data)->stop_requested() ? 0 : 1;
}

// `photo`, shown upright, as a lossy WebP at `quality` (0 to 100), as the page's WebAssembly build of libwebp
// writes one: libwebp's defaults but for the method, 3 of 0 (fastest) to 6 (smallest). The pixels go to
// libwebp as YUV, as it turns them for a lossy file, and the decoded ones are let go of once it has them.
std::expected<shell::Bytes, PhotoRefusal> encode_webp(Decoded photo, int quality,
                                                      const std::stop_token& stop) {
    const auto webp_failed = [](std::string reason) {
        return std::unexpected(refusal(PhotoRefusal::Kind::Failed, std::move(reason)));
    };
    WebPConfig config;
    WebPPicture picture;
    if (WebPConfigInit(&config) == 0 || WebPPictureInit(&picture) == 0) {
        return webp_failed("libwebp: a version other than the one built against");
    }
    config.quality = static_cast<float>(quality);
    config.method = 3;
    // Without its tokens of the whole photo: libwebp otherwise takes about four times the photo's size for
    // noise, which a hostile file is. The file differs from the one with tokens by a few bytes in a
    // thousand.
    config.low_memory = 1;
    if (photo.orientation != 1) {
        const UprightView view(photo);
        Decoded upright{.width = view.width(),
                        .height = view.height(),
                        .orientation = 1,
                        .rgb = {},
                        .channels = photo.channels};
        const std::size_t stride = std::size_t{upright.width} * upright.channels;
        upright.rgb.resize(stride * upright.height);
        for (std::uint32_t y = 0; y < upright.height; ++y) {
            view.row(y, upright.rgb.data() + stride * y);
        }
        photo = std::move(upright);
    }
    const std::unique_ptr<WebPPicture, decltype(&WebPPictureFree)> owned(&picture, &WebPPictureFree);
    picture.width = static_cast<int>(photo.width);
    picture.height = static_cast<int>(photo.height);
    picture.use_argb = 0;
    const auto stride = static_cast<int>(photo.width * photo.channels);
    const int imported = photo.channels == 4 ? WebPPictureImportRGBA(&picture, photo.rgb.data(), stride)
                                             : WebPPictureImportRGB(&picture, photo.rgb.data(), stride);
    if (imported == 0) {
        return webp_failed("libwebp: error " + std::to_string(static_cast<int>(picture.error_code)));
    }
    photo.rgb = {};
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    const std::unique_ptr<WebPMemoryWriter, decltype(&WebPMemoryWriterClear)> output(&writer,
                                                                                     &WebPMemoryWriterClear);
    picture.writer = &WebPMemoryWrite;
    picture.custom_ptr = &writer;
    picture.progress_hook = &webp_goes_on;
    picture.user_data = const_cast<std::stop_token*>(&stop);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
    if (WebPEncode(&config, &picture) == 0) {
        if (picture.error_code == VP8_ENC_ERROR_USER_ABORT) {
            return std::unexpected(PhotoRefusal::stopped());
        }
        return webp_failed("libwebp: error " + std::to_string(static_cast<int>(picture.error_code)));
    }
    return shell::Bytes(writer.mem, writer.mem + writer.size);
}

// Whether an encoding keeps a photo's alpha: PNG and WebP do, JPEG and BMP have the photo laid on white.
enum class Alpha : std::uint8_t { on_white, kept };

// `photo` (a JPEG or PNG) decoded as `decode_photo` decodes it and handed to `encode`, laid on white unless
// `alpha` keeps it; its refusal otherwise. A failed allocation (the photo's pixels, the decoders' or
// encoders' work) leaves the photo to the page: what was taken for it is let go of on the way out.
template <class Encode>
auto decoded_photo_as(std::span<const std::uint8_t> photo, const DecodeLimits& limits, Encode encode,
                      Alpha alpha = Alpha::on_white) -> decltype(encode(std::declval<Decoded>())) {
    try {
        auto decoded = decode_photo(photo, limits);
        if (!decoded) {
            return std::unexpected(decoded.error());
        }
        return encode(alpha == Alpha::kept ? std::move(*decoded) : on_white(std::move(*decoded)));
    } catch (const std::bad_alloc&) {
        return std::unexpected(PhotoRefusal::out_of_memory());
    }
}

// What the encoders take, measured on noise (the worst case for their size) and rounded up: a JPEG at quality
// 100 is under 2 bytes a pixel, and libjpeg's growing output holds at most three times what it wrote
// (the old and the doubled buffer, then the copy out of it).
constexpr std::uint64_t jpeg_file_per_pixel = 2;
constexpr std::uint64_t jpeg_output_per_pixel = 3 * jpeg_file_per_pixel;
constexpr std::size_t bmp_header = 54;

std::uint64_t jpeg_output_bytes(std::uint64_t pixels) {
    return pixels * jpeg_output_per_pixel;
}

// libwebp's YUV copy of a photo: a byte a pixel of brightness and a quarter each of the two colours, over
// sides rounded up to even.
std::uint64_t webp_yuv_bytes(std::uint64_t pixels) {
    return pixels * 3 / 2 + (std::uint64_t{1} << 20U);
}

// libwebp's encoding from its YUV copy in its low-memory mode: its rows, the parts of the file it writes,
// and the file.
std::uint64_t webp_encoding_bytes(std::uint64_t pixels) {
    return pixels * 4;
}

// libjpeg's whole-photo buffer of coefficients, which it keeps for a file of several scans (progressive, or
// one scan per colour): a block of 64 two-byte coefficients for each block of each colour, the rows and
// columns of blocks rounded up to the colour's sampling.
std::uint64_t coefficient_bytes(const jpeg_decompress_struct& info) {
    const bool several_scans = info.progressive_mode != 0 || info.comps_in_scan < info.num_components;
    if (!several_scans) {
        return 0;
    }
    const auto rounded_up = [](std::uint64_t count, std::uint64_t multiple) {
        return (count + multiple - 1) / multiple * multiple;
    };
    std::uint64_t bytes = 0;
    for (int index = 0; index < info.num_components; ++index) {
        const auto& component = info.comp_info[index];
        bytes += rounded_up(component.width_in_blocks, std::max(1, component.h_samp_factor)) *
                 rounded_up(component.height_in_blocks, std::max(1, component.v_samp_factor)) *
                 sizeof(JBLOCK);
    }
    return bytes;
}

// The photo whose memory `encoding_bytes` weighs: its size, the channels it is decoded with at most, what
// its decoding took at its peak and what its decoder's and encoders' rows take beside the pixels.
struct PhotoWeight {
    std::uint64_t width = 0;
    std::uint64_t height = 0;
    std::uint64_t channels = 3;
    std::uint64_t decoding = 0;
    std::uint64_t working = 0;
};

// The rows that decoders and encoders work with: a few dozen rows of the photo's width; and what the
// pixel buffers held at once (three at most) take past their size, each a mapping of whole huge pages
// (photo_pixels.hpp).
std::uint64_t working_bytes(std::uint64_t width) {
    return (std::uint64_t{8} << 20U) + width * 256 + 3 * std::uint64_t{support::huge_page_bytes};
}

// What converting the decoded photo of `weight` into `target` takes at most, its decoding included.
std::uint64_t encoding_bytes(const PhotoWeight& weight, PhotoTarget target, std::uint32_t copy_side) {
    const std::uint64_t pixels = weight.width * weight.height;
    const std::uint64_t photo = pixels * weight.channels;
    const std::uint64_t working = weight.working;
    const std::uint64_t decoding = weight.decoding;
    // With alpha, libwebp's plane of it, and its lossless encoding of that plane (a word a pixel for the
    // colours, the hash chain and the references each).
    const std::uint64_t webp_alpha = weight.channels == 4 ? pixels * 17 : 0;
    switch (target) {
        case PhotoTarget::jpeg:
            return std::max(decoding, photo + jpeg_output_bytes(pixels) + working);
        case PhotoTarget::jpeg_with_copies: {
            // The file written beside the photo; then, with the file, the photo's copy and its JPEG; then
            // the file decoded again, and its copy with its JPEG.
            const std::uint64_t side = copy_side;
            const std::uint64_t copy_pixels = std::min(pixels, side * side);
            const std::uint64_t file = pixels * jpeg_file_per_pixel;
            const std::uint64_t copy = copy_pixels * channels + jpeg_output_bytes(copy_pixels);
            const std::uint64_t copy_file = copy_pixels * jpeg_file_per_pixel;
            return std::max({decoding, photo + jpeg_output_bytes(pixels),
                             photo + file + copy_file + photo + copy}) +
                   working;
        }
        case PhotoTarget::webp:
            // The photo turned upright beside the decoded one; then libwebp's YUV beside one of them; then
            // its encoding from the YUV.
            return std::max({decoding, 2 * photo, photo + webp_yuv_bytes(pixels) + webp_alpha,
                             webp_yuv_bytes(pixels) + webp_alpha + webp_encoding_bytes(pixels)}) +
                   working;
        case PhotoTarget::bmp:
            return std::max(decoding, photo + photo + weight.height * 4 + bmp_header + working);
        case PhotoTarget::png:
            return std::max(decoding,
                            photo + png_encoding_bytes(pixels, weight.height, weight.channels) + working);
        case PhotoTarget::check:
        case PhotoTarget::preview:
            // A JPEG's alone, judged in `work_bytes`.
            break;
    }
    return decoding;
}

// What converting the JPEG whose header `info` holds into `target` takes at most, by its steps: the decode
// (libjpeg's buffers, its kept segments and the colour profile, the decoded pixels), then the encoding
// beside the decoded pixels.
std::uint64_t work_bytes(const jpeg_decompress_struct& info, PhotoTarget target, std::uint32_t copy_side) {
    const std::uint64_t width = info.image_width;
    const std::uint64_t photo = width * info.image_height * channels;
    const std::uint64_t working = working_bytes(width);
    if (target == PhotoTarget::check) {
        // Decoded an eighth of the size each way, one row at a time.
        return coefficient_bytes(info) + working;
    }
    // The segments kept (EXIF, the profile's parts), the profile joined from them, and its copy.
    std::uint64_t segments = 0;
    for (auto* marker = info.marker_list; marker != nullptr; marker = marker->next) {
        segments += (std::uint64_t{marker->original_length} + sizeof(jpeg_marker_struct)) * 3;
    }
    if (target == PhotoTarget::preview) {
        // Decoded at its scale; then, beside it, the copy that fits the side and its JPEG.
        const std::uint64_t scale = shown_scale(width, info.image_height, copy_side);
        const std::uint64_t scaled =
            ((width + scale - 1) / scale) * ((info.image_height + scale - 1) / scale);
        const std::uint64_t copy_pixels = std::min(scaled, std::uint64_t{copy_side} * copy_side);
        return coefficient_bytes(info) + scaled * channels + segments + copy_pixels * channels +
               jpeg_output_bytes(copy_pixels) + working;
    }
    return encoding_bytes({.width = width,
                           .height = info.image_height,
                           .channels = channels,
                           .decoding = coefficient_bytes(info) + photo + segments + working,
                           .working = working},
                          target, copy_side);
}

// As `work_bytes` for the PNG of `header`: decoded as RGBA at most.
std::uint64_t png_work_bytes(const PngHeader& header, PhotoTarget target, std::uint32_t copy_side) {
    const std::uint64_t working = working_bytes(header.width);
    if (target == PhotoTarget::check) {
        return working;
    }
    return encoding_bytes({.width = header.width,
                           .height = header.height,
                           .channels = 4,
                           .decoding = png_decoding_bytes(header) + working,
                           .working = working},
                          target, copy_side);
}

// `reencode_jpeg_photo_with_copies`'s three files, packed as the command answers them.
std::expected<shell::Bytes, PhotoRefusal> packed_with_copies(std::span<const std::uint8_t> jpeg, int quality,
                                                             std::uint32_t side,
                                                             const std::stop_token& stop) {
    const auto made = reencode_jpeg_photo_with_copies(jpeg, quality, side, stop);
    if (!made) {
        return std::unexpected(made.error());
    }
    return packed_files({made->file, made->file_copy, made->original_copy});
}

// `jpeg_photo_preview`'s size and file, packed as the command answers them.
std::expected<shell::Bytes, PhotoRefusal> packed_preview(std::span<const std::uint8_t> jpeg,
                                                         std::uint32_t side, const std::stop_token& stop) {
    const auto made = jpeg_photo_preview(jpeg, side, stop);
    if (!made) {
        return std::unexpected(made.error());
    }
    std::array<std::uint8_t, 8> size{};
    for (std::size_t index = 0; index < 4; ++index) {
        const auto shift = 8 * (3 - index);
        size.at(index) = static_cast<std::uint8_t>((made->width >> shift) & 0xFFU);
        size.at(4 + index) = static_cast<std::uint8_t>((made->height >> shift) & 0xFFU);
    }
    return packed_files({size, made->file});
}

// The canvas's quality (0 to 1) as libjpeg's and libwebp's (1 to 100).
std::expected<int, std::string> percent_quality(const shell::ArgumentReader& arguments) {
    const auto header = arguments.header("quality");
    if (!header) {
        return std::unexpected(header.error());
    }
    double quality = 0;
    const auto* end = header->data() + header->size();
    const auto [stop, error] = std::from_chars(header->data(), end, quality);
    if (error != std::errc() || stop != end || !std::isfinite(quality) || quality < 0 || quality > 1) {
        return std::unexpected(
            arguments.error("quality", "not a number from 0 to 1: " + std::string(*header)));
    }
    return std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
}

// The part of the photo asked for by the header "crop", none when the call asks for the whole photo.
std::expected<std::optional<PhotoRegion>, std::string> crop_region(const shell::ArgumentReader& arguments) {
    const auto header = arguments.optional_header("crop");
    if (!header) {
        return std::nullopt;
    }
    std::array<std::uint32_t, 4> numbers{};
    std::string_view rest = *header;
    for (std::size_t index = 0; index < numbers.size(); ++index) {
        const auto comma = index + 1 < numbers.size() ? rest.find(',') : std::string_view::npos;
        const auto number = support::parse_decimal<std::uint32_t>(rest.substr(0, comma));
        if (!number || (comma == std::string_view::npos) != (index + 1 == numbers.size()) ||
            (index >= 2 && *number == 0)) {
            return std::unexpected(arguments.error(
                "crop", "not x,y,width,height in whole pixels, a width and height of 1 or more: " +
                            std::string(*header)));
        }
        numbers.at(index) = *number;
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return PhotoRegion{.x = numbers[0], .y = numbers[1], .width = numbers[2], .height = numbers[3]};
}

// The side of the copies asked for, none when the call asks for none.
std::expected<std::optional<std::uint32_t>, std::string> copy_side(const shell::ArgumentReader& arguments) {
    const auto header = arguments.optional_header("copy-side");
    if (!header) {
        return std::nullopt;
    }
    const auto side = support::parse_decimal<std::uint32_t>(*header);
    if (!side || *side < 1 || *side > max_copy_side) {
        return std::unexpected(arguments.error(
            "copy-side",
            "not a whole number from 1 to " + std::to_string(max_copy_side) + ": " + std::string(*header)));
    }
    return side;
}

// A photo not converted: its refusal, or the encoder's failure as a fault.
shell::CommandReply refused(std::string_view command, const PhotoRefusal& refusal) {
    switch (refusal.kind) {
        case PhotoRefusal::Kind::LeftToPage:
            return refusal_reply(command, RefusalKind::LeftToPage, refusal.reason);
        case PhotoRefusal::Kind::Damaged:
            return refusal_reply(command, RefusalKind::Damaged, refusal.reason);
        case PhotoRefusal::Kind::Stopped:
            return refusal_reply(command, RefusalKind::Replaced, "replaced by a newer conversion");
        case PhotoRefusal::Kind::Failed:
            break;
    }
    return fault_reply(command, refusal.reason);
}

// What the call asks the photo to become.
PhotoTarget target_of(std::string_view format, bool with_copies) {
    if (format == "check") {
        return PhotoTarget::check;
    }
    if (format == "preview") {
        return PhotoTarget::preview;
    }
    if (format == "bmp") {
        return PhotoTarget::bmp;
    }
    if (format == "webp") {
        return PhotoTarget::webp;
    }
    if (format == "png") {
        return PhotoTarget::png;
    }
    return with_copies ? PhotoTarget::jpeg_with_copies : PhotoTarget::jpeg;
}

std::string in_mib(std::uint64_t bytes) {
    return std::to_string((bytes + (std::uint64_t{1} << 20U) - 1) >> 20U);
}

// Whether a call's body is empty: no bytes, or no arguments.
bool without_body(const shell::CommandBody& body) {
    if (const auto* bytes = std::get_if<shell::Bytes>(&body)) {
        return bytes->empty();
    }
    const auto& arguments = std::get<nlohmann::json>(body);
    return arguments.is_null() || (arguments.is_object() && arguments.empty());
}

// Converts the photo `sent` in pieces before the call, or else the call's body.
shell::CommandReply convert(const shell::CommandRequest& request, const SentPhoto* sent, HeldFiles& held,
                            PhotoBudget& budget, const std::stop_token& stop) {
    const auto replaced = [&] { return refused(request.name, refusal(PhotoRefusal::Kind::Stopped, {})); };
    if (stop.stop_requested()) {
        return replaced();
    }
    const shell::ArgumentReader arguments(request);
    std::span<const std::uint8_t> photo;
    if (sent != nullptr) {
        photo = *sent;
    } else if (const auto body = arguments.byte_body(); body) {
        photo = **body;
    } else {
        return shell::CommandReply::error(body.error());
    }
    const auto format = arguments.optional_header("format").value_or("jpeg");
    if (format != "jpeg" && format != "bmp" && format != "webp" && format != "png" && format != "check" &&
        format != "preview") {
        return shell::CommandReply::error(arguments.error(
            "format", R"(not "jpeg", "bmp", "webp", "png", "check" or "preview": )" + std::string(format)));
    }
    const auto side = copy_side(arguments);
    if (!side) {
        return shell::CommandReply::error(side.error());
    }
    if (format != "jpeg" && format != "preview" && *side) {
        return shell::CommandReply::error(arguments.error("copy-side", "only a JPEG is made with copies"));
    }
    if (format == "preview" && !*side) {
        return shell::CommandReply::error(arguments.error("copy-side", "a preview needs the side it fits"));
    }
    const auto crop = crop_region(arguments);
    if (!crop || (format != "png" && *crop)) {
        return shell::CommandReply::error(!crop ? crop.error()
                                                : arguments.error("crop", "only a PNG is cropped"));
    }
    // Judged by its header before anything large is taken for it, then its share of the budget, waited for.
    // A photo cut short is the page's worker's to refuse, at once and as the page refuses it: decoded here
    // first, it would be refused only at its end.
    const auto target = target_of(format, side->has_value());
    const auto needed = photo_cut_short(photo)
                            ? std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage, "cut short"))
                            : photo_work_bytes(photo, target, side->value_or(0));
    if (!needed) {
        return target == PhotoTarget::check
                   ? shell::CommandReply::json(
                         {{"damaged", needed.error().kind == PhotoRefusal::Kind::Damaged}})
                   : refused(request.name, needed.error());
    }
    const auto lease = budget.take(*needed);
    if (stop.stop_requested()) {
        return replaced();
    }
    if (!lease) {
        return refusal_reply(request.name, RefusalKind::LeftToPage,
                             "needs " + in_mib(*needed) + " MiB, more than the " + in_mib(budget.total()) +
                                 " MiB the host converts photos in");
    }
    if (format == "check") {
        return shell::CommandReply::json({{"damaged", jpeg_photo_damaged(photo)}});
    }
    if (format == "bmp" || format == "png") {
        // Kept for the calling page; only its id crosses the bridge, and the page saves it through it.
        // A crop is judged by the whole photo's bound: it takes no more.
        auto file = format == "bmp" ? jpeg_photo_as_bmp(photo, stop)
                    : *crop         ? photo_crop_as_png(photo, **crop, stop)
                                    : photo_as_png(photo, stop);
        if (!file) {
            return refused(request.name, file.error());
        }
        const auto size = file->size();
        return held_file_reply(held.hold(std::move(*file)), size);
    }
    if (format == "preview") {
        auto preview = packed_preview(photo, **side, stop);
        return preview ? shell::CommandReply::bytes(std::move(*preview))
                       : refused(request.name, preview.error());
    }
    const auto quality = percent_quality(arguments);
    if (!quality) {
        return shell::CommandReply::error(quality.error());
    }
    auto converted = format == "webp" ? jpeg_photo_as_webp(photo, *quality, stop)
                     : *side          ? packed_with_copies(photo, *quality, **side, stop)
                                      : reencode_jpeg_photo(photo, *quality, stop);
    return converted ? shell::CommandReply::bytes(std::move(*converted))
                     : refused(request.name, converted.error());
}

}  // namespace

bool jpeg_photo_damaged(std::span<const std::uint8_t> jpeg) {
    if (!starts_with(jpeg, "\xFF\xD8\xFF")) {
        return false;
    }
    try {
        const auto state = std::make_unique<JudgeState>();
        state->jpeg = jpeg;
        return judge_into(*state);
    } catch (const std::bad_alloc&) {
        return false;  // not judged: the conversion or the page's decoder has its say
    }
}

int exif_orientation(std::span<const std::uint8_t> app1_payload) {
    constexpr std::size_t tiff_start = 6;  // after "Exif\0\0"
    constexpr std::uint32_t orientation_tag = 0x0112;
    constexpr std::uint32_t short_type = 3;
    constexpr std::size_t entry_size = 12;
    if (!starts_with(app1_payload, std::string_view("Exif\0\0", 6)) || app1_payload.size() < tiff_start + 8) {
        return 1;
    }
    const auto tiff = app1_payload.subspan(tiff_start);
    const bool big_endian = starts_with(tiff, "MM");
    if (!big_endian && !starts_with(tiff, "II")) {
        return 1;
    }
    if (read_u16(tiff, 2, big_endian) != 42) {
        return 1;
    }
    const std::size_t directory = read_u32(tiff, 4, big_endian);
    if (directory > tiff.size() - 2) {
        return 1;
    }
    const std::size_t entries = read_u16(tiff, directory, big_endian);
    for (std::size_t index = 0; index < entries; ++index) {
        const std::size_t at = directory + 2 + index * entry_size;
        if (at + entry_size > tiff.size()) {
            return 1;
        }
        if (read_u16(tiff, at, big_endian) != orientation_tag) {
            continue;
        }
        if (read_u16(tiff, at + 2, big_endian) != short_type || read_u32(tiff, at + 4, big_endian) != 1) {
            return 1;
        }
        const auto value = static_cast<int>(read_u16(tiff, at + 8, big_endian));
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

std::expected<shell::Bytes, PhotoRefusal> reencode_jpeg_photo(std::span<const std::uint8_t> jpeg, int quality,
                                                              std::stop_token stop) {
    return decoded_photo_as(jpeg, stopping_at(stop), [&](const Decoded& photo) {
        return encode_jpeg(UprightView(photo), std::clamp(quality, 1, 100), stop);
    });
}

std::expected<PhotoWithCopies, PhotoRefusal> reencode_jpeg_photo_with_copies(
    std::span<const std::uint8_t> jpeg, int quality, std::uint32_t side, std::stop_token stop) {
    return decoded_photo_as(
        jpeg, stopping_at(stop),
        [&](const Decoded& photo) -> std::expected<PhotoWithCopies, PhotoRefusal> {
            // The page shows a transparent picture's copy with its transparency; the copies made here are
            // JPEGs, which would show it on white.
            if (photo.channels == 4) {
                return std::unexpected(
                    refusal(PhotoRefusal::Kind::LeftToPage, std::string(transparent_copies_reason)));
            }
            const UprightView upright(photo);
            auto file = encode_jpeg(upright, std::clamp(quality, 1, 100), stop);
            if (!file) {
                return std::unexpected(file.error());
            }
            auto original_copy = encode_jpeg(UprightView(shrunk(upright, side)), copy_quality, stop);
            // The file's copy is made from the file itself, so that it shows the loss.
            const auto written = decode(*file, stopping_at(stop));
            if (!original_copy || !written) {
                return std::unexpected(!original_copy ? original_copy.error() : written.error());
            }
            auto file_copy =
                encode_jpeg(UprightView(shrunk(UprightView(*written), side)), copy_quality, stop);
            if (!file_copy) {
                return std::unexpected(file_copy.error());
            }
            return PhotoWithCopies{.file = std::move(*file),
                                   .file_copy = std::move(*file_copy),
                                   .original_copy = std::move(*original_copy)};
        },
        Alpha::kept);
}

std::expected<PhotoPreview, PhotoRefusal> jpeg_photo_preview(std::span<const std::uint8_t> jpeg,
                                                             std::uint32_t side, std::stop_token stop) {
    if (!is_jpeg(jpeg)) {
        return std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage, std::string(jpeg_preview_reason)));
    }
    DecodeLimits limits = stopping_at(stop);
    limits.shown_side = std::max(side, 1U);
    return decoded_photo_as(jpeg, limits, [&](Decoded photo) -> std::expected<PhotoPreview, PhotoRefusal> {
        // Scaled down as stored, and only the copy turned: turning reads the larger picture across its rows,
        // which took longer than its decoding.
        const int orientation = std::exchange(photo.orientation, 1);
        auto copy = shrunk(UprightView(photo), limits.shown_side);
        copy.orientation = orientation;
        auto file = encode_jpeg(UprightView(copy), copy_quality, stop);
        if (!file) {
            return std::unexpected(file.error());
        }
        // The photo's own size, from its header: the decoded one is scaled.
        const bool turned = orientation >= 5;
        return PhotoPreview{.width = turned ? photo.full_height : photo.full_width,
                            .height = turned ? photo.full_width : photo.full_height,
                            .file = std::move(*file)};
    });
}

std::expected<shell::Bytes, PhotoRefusal> jpeg_photo_as_bmp(std::span<const std::uint8_t> jpeg,
                                                            std::stop_token stop) {
    return decoded_photo_as(jpeg, stopping_at(std::move(stop)),
                            [](const Decoded& photo) -> std::expected<shell::Bytes, PhotoRefusal> {
                                return encode_bmp(UprightView(photo));
                            });
}

std::expected<shell::Bytes, PhotoRefusal> jpeg_photo_as_webp(std::span<const std::uint8_t> jpeg, int quality,
                                                             std::stop_token stop) {
    return decoded_photo_as(
        jpeg, {.max_side = max_webp_side, .side_refusal = webp_side_reason, .stop = stop},
        [&](Decoded photo) { return encode_webp(std::move(photo), std::clamp(quality, 1, 100), stop); },
        Alpha::kept);
}

std::expected<shell::Bytes, PhotoRefusal> photo_as_png(std::span<const std::uint8_t> photo,
                                                       std::stop_token stop) {
    return decoded_photo_as(
        photo, stopping_at(stop),
        [&](const Decoded& decoded) {
            const UprightView view(decoded);
            UprightRows shown(view);
            const std::size_t stride = std::size_t{view.width()} * decoded.channels;
            return encode_png(
                view.width(), view.height(), decoded.channels,
                [&shown, stride](std::uint32_t y, std::uint8_t* row) {
                    std::memcpy(row, shown.row(y), stride);
                },
                stop);
        },
        Alpha::kept);
}

std::expected<shell::Bytes, PhotoRefusal> photo_crop_as_png(std::span<const std::uint8_t> photo,
                                                            const PhotoRegion& region, std::stop_token stop) {
    return decoded_photo_as(
        photo, stopping_at(stop),
        [&](const Decoded& decoded) -> std::expected<shell::Bytes, PhotoRefusal> {
            const UprightView view(decoded);
            if (region.width == 0 || region.height == 0 || region.width > view.width() ||
                region.height > view.height() || region.x > view.width() - region.width ||
                region.y > view.height() - region.height) {
                return std::unexpected(
                    refusal(PhotoRefusal::Kind::LeftToPage, "a crop outside the photo as decoded here"));
            }
            // Each shown row whole, then its part: the rows of a turned photo are its columns.
            const auto pixel = decoded.channels;
            UprightRows shown(view);
            return encode_png(
                region.width, region.height, pixel,
                [&](std::uint32_t y, std::uint8_t* row) {
                    std::memcpy(row, shown.row(region.y + y) + std::size_t{region.x} * pixel,
                                std::size_t{region.width} * pixel);
                },
                stop);
        },
        Alpha::kept);
}

std::expected<std::uint64_t, PhotoRefusal> photo_work_bytes(std::span<const std::uint8_t> jpeg,
                                                            PhotoTarget target, std::uint32_t copy_side) {
    if (target == PhotoTarget::preview && !is_jpeg(jpeg)) {
        return std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage, std::string(jpeg_preview_reason)));
    }
    if (is_png(jpeg)) {
        const auto header = read_png_header(jpeg);
        if (!header) {
            return std::unexpected(header.error());
        }
        if (target == PhotoTarget::webp &&
            (header->width > max_webp_side || header->height > max_webp_side)) {
            return std::unexpected(refusal(PhotoRefusal::Kind::LeftToPage, std::string(webp_side_reason)));
        }
        return png_work_bytes(*header, target, copy_side);
    }
    if (!is_jpeg(jpeg)) {
        return std::unexpected(not_a_jpeg());
    }
    try {
        const auto state = std::make_unique<DecodeState>();
        state->jpeg = jpeg;
        state->header_only = true;
        if (target == PhotoTarget::webp) {
            state->limits = {.max_side = max_webp_side, .side_refusal = webp_side_reason, .stop = {}};
        }
        if (!decode_into(*state)) {
            return std::unexpected(refusal_of(state->trap));
        }
        return work_bytes(state->info, target, copy_side);
    } catch (const std::bad_alloc&) {
        return std::unexpected(PhotoRefusal::out_of_memory());
    }
}

void convert_photo(shell::CommandRequest& request, const OwnPageEnvironment& environment) {
    // With the header "photo-id", the photo the page sent in pieces under that id, taken now: it is then
    // the conversion's alone, and neither a minute's wait for a worker nor newer photos sent let go of it.
    std::optional<SentPhoto> sent;
    if (const auto* id = request.header("photo-id"); id != nullptr) {
        if (!without_body(request.body)) {
            request.answer(fault_reply(request.name, "a photo sent in pieces takes no body"));
            return;
        }
        auto taken = environment.sent.take(*id);
        if (!taken) {
            request.answer(fault_reply(request.name, taken.error()));
            return;
        }
        sent = std::move(*taken);
    }
    // With the header "job", the page's name for what the conversion is for: a newer one of the same job
    // of the same page replaces it.
    std::string job;
    std::stop_token stop;
    if (const auto* named = request.header("job"); named != nullptr) {
        job = request.window_label + "\n" + request.webview_label + "\n" + *named;
        const auto started = environment.photos.jobs.begin(job);
        if (!started) {
            request.answer(fault_reply(request.name, "more conversion jobs under way than followed"));
            return;
        }
        stop = *started;
    }
    // A preview runs beside the conversions, on workers of its own, within the same budget.
    const auto* format = request.header("format");
    auto& workers = format != nullptr && *format == "preview" ? environment.photos.preview_workers
                                                              : environment.photos.workers;
    workers.spawn([taken = std::move(request), sent = std::move(sent), &held = environment.held,
                   &photos = environment.photos, job = std::move(job), stop]() mutable {
        taken.answer(convert(taken, sent ? &*sent : nullptr, held, photos.budget, stop));
        if (!job.empty()) {
            photos.jobs.end(job, stop);
        }
    });
}

}  // namespace tollen::host
