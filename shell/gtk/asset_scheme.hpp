#pragma once

#include "assets/format/asset_table.hpp"
#include "shell/gtk/compat.hpp"

namespace tollen::shell::gtk {

// Serves "tollen://localhost/<path>" out of the embedded asset table: decompressed on every request,
// with its content type both on the response and in its headers. Any other host is not served.
// `assets` must outlive the context.
void register_asset_scheme(WebKitWebContext* context, const assets::WebAssets& table);

}  // namespace tollen::shell::gtk
