#pragma once

// ASCII letter case, the same in every locale: for names of schemes, hosts, media types and the like.

#include <glib.h>

#include <string>
#include <string_view>

namespace tollen::support::ascii {

// `text` with A-Z turned into a-z; every other byte stays as it is.
[[nodiscard]] inline std::string lower(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        c = g_ascii_tolower(c);
    }
    return lowered;
}

// Whether `a` and `b` are the same text when ASCII letter case is ignored.
[[nodiscard]] inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (g_ascii_tolower(a[i]) != g_ascii_tolower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace tollen::support::ascii
