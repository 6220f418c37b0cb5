// tollen_pack <dist_dir> <out.cpp>: packs the front end's build output into the generated asset table.
#include <cstdio>
#include <span>
#include <string_view>

#include "assets/pack/packer.hpp"

int main(int argc, char** argv) {
    // Misuse exits with 2, kept apart from 1 for failures while reading, packing or writing.
    if (argc != 3) {
        std::fputs("usage: tollen_pack <front-end build folder> <generated source>\n", stderr);
        return 2;
    }
    const std::span<char*> args(argv, static_cast<std::size_t>(argc));
    namespace pack = tollen::assets::pack;

    auto files = pack::read_front_end(args[1]);
    if (!files) {
        std::fprintf(stderr, "tollen_pack: %s\n", files.error().c_str());
        return 1;
    }
    auto table = pack::pack_files(*files);
    if (!table) {
        std::fprintf(stderr, "tollen_pack: %s\n", table.error().c_str());
        return 1;
    }
    // write_if_changed leaves an identical file untouched; both the unchanged and the written case
    // end with 0.
    auto written = pack::write_if_changed(args[2], pack::emit_source(*table));
    if (!written) {
        std::fprintf(stderr, "tollen_pack: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
