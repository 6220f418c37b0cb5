#pragma once

// Photos the page sends in pieces before it asks for their conversion. Read whole and carried in one call,
// a 27 MiB PNG cost the window about a second (fresh large buffers on the page's side, the engine copying
// the body); sent in pieces of a few MiB, each read while the one before is on its way, the same bytes
// reach the host in about a quarter of that. The page sends a photo's pieces with "photo_piece", one
// after another, then names it to "convert_photo" (photo_conversion.hpp) instead of sending it as the body.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/bridge/bridge_protocol.hpp"
#include "shell/commands/command.hpp"
#include "src/photo_pixels.hpp"

namespace tollen::host {

// A sent photo's bytes. Sized to the photo's total at its first piece but never filled: only what the
// pieces write is resident (a large one is a mapping of its own, photo_pixels.hpp), so a page that
// declares a large photo and sends little of it costs the host little.
using SentPhoto = std::vector<std::uint8_t, UnfilledAllocator<std::uint8_t>>;

// The photos one page is sending, each under the page's own id, until it converts them or goes: the page's
// session keeps it (shell/page/page_session.hpp), so a page replaced or reloaded drops every photo under
// way. At most `max_photos` declaring at most `max_declared_bytes` together: a first piece past either
// lets go of the oldest photos first, as a page that started sending a photo and then picked others has
// no use for it any longer. A piece refused lets go of its photo, and so does `idle_limit` without a piece.
// Safe to use from any thread.
class SentPhotos {
public:
    using Clock = std::chrono::steady_clock;

    static constexpr std::size_t max_photos = 4;
    static constexpr std::uint64_t max_declared_bytes = std::uint64_t{256} << 20U;
    // The most one photo may hold: as much as one call's body could.
    static constexpr std::uint64_t max_photo_bytes = shell::bridge::max_body_size;
    static constexpr std::size_t max_piece_bytes = std::size_t{16} << 20U;
    static constexpr std::size_t max_id_size = 64;
    static constexpr Clock::duration idle_limit = std::chrono::seconds(60);

    // One piece as its call gives it: the photo's id ([0-9A-Za-z_-], 1 to `max_id_size` characters), the
    // byte of the photo it starts at, the photo's total and the piece's bytes.
    struct Piece {
        std::string_view id;
        std::uint64_t offset = 0;
        std::uint64_t total = 0;
        std::span<const std::uint8_t> bytes;
    };

    // Why a piece was not taken: a photo larger than the host takes, left to the page's own converter; or
    // a fault of the page (a bad id, a piece out of order, too large or past the total, a first piece
    // for an id under way, a later one for an id not under way).
    struct Refusal {
        enum class Kind { LeftToPage, Fault };
        Kind kind = Kind::Fault;
        std::string reason;
    };

    // Takes `piece` into its photo, or refuses it and lets go of that photo.
    [[nodiscard]] std::expected<void, Refusal> add(const Piece& piece, Clock::time_point now = Clock::now());
    // The whole photo sent under `id`, which is forgotten: one conversion per photo sent. A photo not
    // whole yet is let go of, and refused as an id not under way is.
    [[nodiscard]] std::expected<SentPhoto, std::string> take(std::string_view id,
                                                             Clock::time_point now = Clock::now());
    // How many photos are under way at `now`.
    [[nodiscard]] std::size_t under_way(Clock::time_point now = Clock::now());

private:
    struct Sending {
        std::string id;
        SentPhoto bytes;  // sized to the total
        std::uint64_t received = 0;
        Clock::time_point touched;
    };

    // Lets go of the photos idle past `idle_limit` at `now`; with mutex_ held.
    void drop_idle(Clock::time_point now);
    // Makes room for a photo of `total` bytes by letting go of the oldest; with mutex_ held.
    void make_room(std::uint64_t total);

    std::mutex mutex_;
    std::vector<Sending> photos_;  // oldest first; guarded by mutex_
};

// Whether `id` is an id a page may give a photo it sends: 1 to `SentPhotos::max_id_size` characters, each a
// letter, a digit, '_' or '-'.
[[nodiscard]] bool valid_sent_photo_id(std::string_view id);

struct OwnPageEnvironment;

// The own page's command "photo_piece" (own_page_commands.hpp): the body is one piece's raw bytes, the
// headers "photo-id", "photo-offset" and "photo-total" (decimal) say where it belongs; taken into the
// calling page's photos under way and answered with null. A photo larger than `max_photo_bytes` is
// answered with the "left" refusal; any other piece refused with a fault.
void photo_piece(shell::CommandRequest& request, const OwnPageEnvironment& environment);

}  // namespace tollen::host
