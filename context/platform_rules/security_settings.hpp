#pragma once

// Kept from the other platform's shell: the security section of the configuration, which there sets a
// content security policy on served pages, freezes the page's prototypes and serves local files by
// address. Kept because the configuration carries the section with its values (all off or empty here);
// acts on no Linux path: no code of this program reads these fields.

#include <optional>
#include <string>
#include <vector>

namespace tollen::context {

// Serving local files to pages by address.
struct AssetProtocolSettings {
    bool enabled = false;
    std::vector<std::string> allowed_paths = {};

    bool operator==(const AssetProtocolSettings&) const = default;
};

// What the other platform's shell adds to the pages it serves.
struct SecuritySettings {
    std::optional<std::string> content_security_policy = {};              // for served pages
    std::optional<std::string> development_content_security_policy = {};  // for development runs
    bool freeze_prototype = false;
    AssetProtocolSettings asset_protocol = {};

    bool operator==(const SecuritySettings&) const = default;
};

}  // namespace tollen::context
