#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/services/service.hpp"

namespace tollen::shell {

// The running system's facts, read once when the service is made.
struct OsFacts {
    std::string platform;               // "linux"
    std::string os_type;                // "linux"
    std::string family;                 // "unix"
    std::string eol;                    // "\n"
    std::string version;                // kernel release from uname
    std::string arch;                   // from the build: "x86_64", "aarch64", ...
    std::string exe_extension;          // ""
    std::optional<std::string> locale;  // BCP 47 tag from the environment, none for C/POSIX
};
[[nodiscard]] OsFacts read_os_facts();

// The OS-information service "os": its start script defines HostOsInfo before any page script; its
// commands answer the same facts.
class OsInfoService final : public Service {
public:
    explicit OsInfoService(OsFacts facts = read_os_facts());

    [[nodiscard]] std::string_view name() const override { return "os"; }
    [[nodiscard]] std::optional<std::string> start_script() const override;
    bool dispatch(std::string_view command, CommandRequest& request, TaskRuntime& tasks) override;

    [[nodiscard]] const OsFacts& facts() const { return facts_; }

private:
    OsFacts facts_;
};

}  // namespace tollen::shell
