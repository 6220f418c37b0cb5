// Build-time tool: writes the program's icon as PNG files for the desktop's icon theme, from the same
// drawing as the window icon.
//
//   tollen_write_icons <output.png> <size> [<output.png> <size> ...]

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdint>
#include <cstdio>

#include "context/window_icon.hpp"
#include "support/decimal.hpp"
#include "support/glib_handles.hpp"

namespace {

using tollen::support::glib::adopt;
using tollen::support::glib::GErrorPtr;

bool write_icon(const char* path, std::uint32_t size) {
    const auto pixels = tollen::context::draw_program_icon(size);
    const int edge = static_cast<int>(size);
    // The pixbuf borrows `pixels` with no destroy function, so the vector must outlive it, which
    // it does here; rows are edge * 4 bytes apart, four 8-bit channels with alpha.
    const auto pixbuf = adopt(gdk_pixbuf_new_from_data(pixels.data(), GDK_COLORSPACE_RGB, TRUE, 8, edge, edge,
                                                       edge * 4, nullptr, nullptr));
    GError* raw_error = nullptr;
    if (gdk_pixbuf_save(pixbuf.get(), path, "png", &raw_error, nullptr) == FALSE) {
        const GErrorPtr error(raw_error);
        std::fprintf(stderr, "cannot write %s: %s\n", path, error->message);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Arguments come in path-size pairs after the program name, so argc must be odd and at least
    // 3: argc 5 names two icons, while argc 4 leaves a path without its size.
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: %s <output.png> <size> [<output.png> <size> ...]\n", argv[0]);
        return 2;
    }
    for (int i = 1; i + 1 < argc; i += 2) {
        const auto size = tollen::support::parse_decimal<std::uint32_t>(argv[i + 1]);
        if (!size || *size == 0 || *size > 1024) {
            std::fprintf(stderr, "not an icon size: %s\n", argv[i + 1]);
            return 2;
        }
        // The first failed write ends the run with status 1; icons written before it stay on disk.
        if (!write_icon(argv[i], *size)) {
            return 1;
        }
    }
    return 0;
}
