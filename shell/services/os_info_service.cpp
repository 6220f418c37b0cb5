/*
 * Gathers the running system's facts once and serves them to the page two ways: start_script
 * embeds most of them as JSON in the os_info page script, and dispatch answers each of five
 * commands from the same OsFacts. The architecture is fixed at build time, the kernel version
 * comes from uname, and the locale from the environment.
 */
#include "shell/services/os_info_service.hpp"

#include <sys/utsname.h>

#include <array>
#include <cstdlib>

#include "shell/bridge/script_template.hpp"
#include "shell/json_text.hpp"
#include "shell/page_scripts.hpp"

namespace tollen::shell {
namespace {

// The processor architecture the program was built for.
constexpr std::string_view build_arch() {
#if defined(__x86_64__)
    return "x86_64";
#elif defined(__aarch64__)
    return "aarch64";
#elif defined(__i386__)
    return "x86";
#elif defined(__arm__)
    return "arm";
#elif defined(__riscv) && __riscv_xlen == 64
    return "riscv64";
#elif defined(__powerpc64__)
    return "powerpc64";
#elif defined(__s390x__)
    return "s390x";
#else
    // Any target not listed above reports "unknown".
    return "unknown";
#endif
}

// The user's locale as a BCP 47 tag ("de_DE.UTF-8" -> "de-DE"), from the variables the C library reads.
std::optional<std::string> environment_locale() {
    // The first of these that is set and non-empty decides; a later one is not consulted even when
    // the first gives C or POSIX.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value == nullptr || *value == '\0') {
            continue;
        }
        std::string tag(value);
        // Cuts at the first "." or "@": "sr_RS@latin" gives "sr_RS", and "C.UTF-8" gives "C",
        // which yields none.
        tag = tag.substr(0, tag.find_first_of(".@"));
        if (tag.empty() || tag == "C" || tag == "POSIX") {
            return std::nullopt;
        }
        for (char& c : tag) {
            if (c == '_') {
                c = '-';
            }
        }
        return tag;
    }
    return std::nullopt;
}

using FactsField = nlohmann::json (*)(const OsFacts&);
struct OsCommand {
    std::string_view name;
    FactsField answer;
};
// Each command name maps to one field; dispatch scans this table in order.
constexpr std::array<OsCommand, 5> commands{{
    {"arch", [](const OsFacts& facts) { return nlohmann::json(facts.arch); }},
    {"locale",
     [](const OsFacts& facts) {
         // A missing locale is answered as JSON null.
         return facts.locale ? nlohmann::json(*facts.locale) : nlohmann::json(nullptr);
     }},
    {"os_type", [](const OsFacts& facts) { return nlohmann::json(facts.os_type); }},
    {"platform", [](const OsFacts& facts) { return nlohmann::json(facts.platform); }},
    {"version", [](const OsFacts& facts) { return nlohmann::json(facts.version); }},
}};

}  // namespace

OsFacts read_os_facts() {
    OsFacts facts{
        .platform = "linux",
        .os_type = "linux",
        .family = "unix",
        .eol = "\n",
        .version = {},
        .arch = std::string(build_arch()),
        .exe_extension = "",
        .locale = environment_locale(),
    };
    utsname system{};
    if (uname(&system) == 0) {
        // If uname fails, the version stays an empty string.
        facts.version = system.release;
    }
    return facts;
}

OsInfoService::OsInfoService(OsFacts facts) : facts_(std::move(facts)) {}

std::optional<std::string> OsInfoService::start_script() const {
    // The locale is not among the start script's facts; a page gets it only through the "locale"
    // command.
    const nlohmann::json values = {
        {"eol", facts_.eol},
        {"os_type", facts_.os_type},
        {"platform", facts_.platform},
        {"family", facts_.family},
        {"version", facts_.version},
        {"arch", facts_.arch},
        {"exe_extension", facts_.exe_extension},
    };
    // The facts go in as JSON text in a string literal, which the script parses.
    return fill_script_template(page_scripts::os_info, {{"'@FACTS@'", json_text(values)}});
}

// Answers at once on the calling thread without a task; an unknown name returns false and leaves
// the request unanswered.
bool OsInfoService::dispatch(std::string_view command, CommandRequest& request, TaskRuntime& /*tasks*/) {
    for (const auto& entry : commands) {
        if (entry.name == command) {
            request.answer(CommandReply::json(entry.answer(facts_)));
            return true;
        }
    }
    return false;
}

}  // namespace tollen::shell
