#pragma once

// The front end's build output as the tests see it on disk, read independently of the packer.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace tollen::testing {

inline std::filesystem::path web_dist_dir() {
    return TOLLEN_WEB_DIST_DIR;
}

inline std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file of the build output by its table key ("/" + relative path).
inline std::map<std::string, std::vector<std::uint8_t>> web_dist_files() {
    std::map<std::string, std::vector<std::uint8_t>> files;
    for (const auto& item : std::filesystem::recursive_directory_iterator(web_dist_dir())) {
        if (item.is_regular_file()) {
            files.emplace("/" + std::filesystem::relative(item.path(), web_dist_dir()).generic_string(),
                          read_bytes(item.path()));
        }
    }
    return files;
}

// The key of the first built file whose key ends with `suffix` (the build names files by content hash).
inline std::string web_dist_key_ending(std::string_view suffix) {
    for (const auto& [key, bytes] : web_dist_files()) {
        if (key.ends_with(suffix)) {
            return key;
        }
    }
    return {};
}

}  // namespace tollen::testing
