// The file scope's wildcard matcher and path test. The input is a pattern and a path, split at the first
// newline. Checked: matching ends (its work is bounded by pattern size times path size); a path escaped
// into a pattern matches itself and nothing longer; the scope test, with every base folder in a place
// that does not exist, allows nothing outside those folders.

#include <cstdint>
#include <string>
#include <string_view>

#include "context/command_access.hpp"
#include "context/permissions.hpp"
#include "shell/commands/access_authority.hpp"
#include "shell/files/file_scope.hpp"
#include "shell/files/wildcard_pattern.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

using namespace tollen;

constexpr std::string_view absent_home = "/nonexistent-tollen-fuzz";

const shell::FileAccessScope& scope() {
    static const shell::FileAccessScope instance = [] {
        auto catalogue = context::build_permission_catalogue();
        auto table = context::resolve_capability(context::main_window_capability(), catalogue);
        if (!table) {
            fuzz::fail("the program's access table resolves");
        }
        const shell::AccessAuthority authority(std::move(catalogue), std::move(*table));
        return shell::FileAccessScope(authority.file_scope_items(),
                                      [](shell::BaseFolder) -> std::optional<std::filesystem::path> {
                                          return std::filesystem::path(absent_home) / "folder";
                                      });
    }();
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const auto pattern_text = input.substr(0, newline);
    const auto path = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    if (const auto pattern = shell::WildcardPattern::compile(pattern_text)) {
        (void)pattern->matches(path);
    }
    const auto literal = shell::WildcardPattern::compile(shell::escape_wildcards(path));
    if (!literal) {
        fuzz::fail("an escaped path is a valid pattern");
    }
    fuzz::check(literal->matches(path), "an escaped path matches itself");
    fuzz::check(!literal->matches(std::string(path) + "x"), "an escaped path matches nothing longer");

    for (const auto access : {shell::FileAccess::Read, shell::FileAccess::Write}) {
        if (const auto allowed = scope().check(path, access)) {
            fuzz::check(allowed->string().starts_with(std::string(absent_home) + "/folder"),
                        "the scope allows only what lies in its folders");
        }
    }
    return 0;
}
