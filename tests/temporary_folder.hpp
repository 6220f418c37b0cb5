#pragma once

// Test support: an empty folder of the test's own, removed again with all it holds at the end.

#include <stdlib.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace tollen::test {

// A fresh folder "tollen-<prefix>-XXXXXX" in the system's temporary folder, unique to this instance.
class TemporaryFolder {
public:
    explicit TemporaryFolder(std::string_view prefix) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("tollen-" + std::string(prefix) + "-XXXXXX")).string();
        const char* made = mkdtemp(pattern.data());
        if (made == nullptr) {
            throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
        }
        path_ = made;
    }
    ~TemporaryFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace tollen::test
