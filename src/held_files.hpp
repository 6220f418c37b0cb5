#pragma once

// Files the host made for the page and keeps until the page saves or drops them. A 12-megapixel photo
// converted to BMP is 36 MB or more, which the bridge carries to the page in about a second and a half,
// longer than the page's own worker takes to make it; so the host keeps it, and the page's download
// writes it from here into the downloads folder, as the web view saves a link's download.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "shell/commands/command.hpp"

namespace tollen::host {

// The files kept for one page until it drops them, at most `max_kept` and, but for the newest, at most
// `max_kept_bytes` together (the oldest let go of first): the page drops a file once its result is gone,
// and two conversions under way at once may end in either order. The byte bound keeps what a page can
// have kept (a 67-megapixel photo's BMP is 192 MiB) beside the conversions' own budget within a gigabyte. The
// page's session keeps it (shell/page/page_session.hpp), so that the files go with the page. Safe to use from
// any thread.
class HeldFiles {
public:
    static constexpr std::size_t max_kept = 4;
    static constexpr std::size_t default_max_kept_bytes = std::size_t{256} << 20U;
    // An id's random bytes, as many as the bridge key's: another page cannot guess one.
    static constexpr std::size_t id_bytes = 16;

    explicit HeldFiles(std::size_t max_kept_bytes = default_max_kept_bytes)
        : max_kept_bytes_(max_kept_bytes) {}

    // Keeps `bytes`; returns the file's id, 32 random hexadecimal digits.
    std::string hold(shell::Bytes bytes);
    // The file `id`, or null (a file dropped or let go of, an id never given).
    [[nodiscard]] std::shared_ptr<const shell::Bytes> find(std::string_view id) const;
    // Lets go of the file `id`; any other id changes nothing.
    void drop(std::string_view id);

private:
    struct Held {
        std::string id;
        std::shared_ptr<const shell::Bytes> bytes;
    };

    std::size_t max_kept_bytes_;
    mutable std::mutex mutex_;
    std::deque<Held> files_;  // oldest first
    std::size_t kept_bytes_ = 0;
};

struct OwnPageEnvironment;

// The own page's command "save_held_file" (own_page_commands.hpp): arguments {"held": id, "name":
// suggested name}; the calling page's kept file written into the user's downloads folder (on a task),
// answered with the name it got; the file stays kept. A file not kept is refused.
void save_held_file(shell::CommandRequest& request, const OwnPageEnvironment& environment);
// The own page's command "write_held_file": arguments {"held": id, "path": a path the file commands may
// write, such as the save dialog's answer}; the calling page's kept file written there (on a task) as the
// file command "write_file" writes one, into a file beside it put in its place once whole, answered with
// null; the file stays kept. A file not kept is refused; a path outside the scope is a fault.
void write_held_file(shell::CommandRequest& request, const OwnPageEnvironment& environment);
// The own page's command "drop_held_file": arguments {"held": id}; the calling page's kept file let go
// of; answers null, also for a file not kept.
void drop_held_file(shell::CommandRequest& request, const OwnPageEnvironment& environment);

}  // namespace tollen::host
