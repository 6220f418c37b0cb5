#pragma once

// Test support: the resident memory a piece of code adds, as the kernel counts it (mappings and the heap
// alike, which the allocation meter, counting operator new alone, does not see).

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tollen::test {

// A field of /proc/self/status in KiB, or 0.
inline std::uint64_t status_kib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) {
            return std::stoull(line.substr(field.size()));
        }
    }
    return 0;
}

// The most resident memory `work` adds, measured in a child process that starts with the free memory given
// back (so that none is taken again unseen); nullopt where the peak cannot be reset.
inline std::optional<std::uint64_t> peak_memory_of(const std::function<void()>& work) {
    malloc_trim(0);
    std::array<int, 2> ends{};
    if (pipe(ends.data()) != 0) {
        return std::nullopt;
    }
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        std::uint64_t peak = 0;
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5";  // the peak resident memory starts again from what is resident now
        }
        const auto resident = status_kib("VmRSS:");
        if (status_kib("VmHWM:") <= resident + 1024) {
            work();
            peak = (status_kib("VmHWM:") - resident) * 1024 + 1;
        }
        const auto written = write(ends[1], &peak, sizeof peak);
        _exit(written == sizeof peak ? 0 : 1);
    }
    close(ends[1]);
    std::uint64_t peak = 0;
    const auto read_bytes = read(ends[0], &peak, sizeof peak);
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (read_bytes != sizeof peak || peak == 0) {
        return std::nullopt;
    }
    return peak - 1;
}

}  // namespace tollen::test
