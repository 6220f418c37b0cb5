#pragma once

// Building a custom-scheme response that the page can read in full.

#include <string_view>
#include <utility>
#include <vector>

#include "shell/commands/command.hpp"
#include "shell/gtk/compat.hpp"

namespace tollen::shell::gtk {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Finishes `request` with status, content type and the body (moved, not copied). The content type also
// goes into the response's headers: WebKitGTK (2.50) does not show the page a type that is only set on
// the response object; the copy can go once it does.
void finish_scheme_request(WebKitURISchemeRequest* request, int status, std::string_view content_type,
                           const HeaderList& headers, Bytes body);

// Finishes `request` with a not-found error.
void fail_scheme_request(WebKitURISchemeRequest* request, std::string_view message);

}  // namespace tollen::shell::gtk
