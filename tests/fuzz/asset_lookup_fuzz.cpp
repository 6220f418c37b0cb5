// The embedded asset table's lookup and the asset scheme's answer. The input is a request path. Checked:
// a key the table answers is one of its listed paths, and every request path gets an answer (the page
// itself at worst) with a content type.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "assets/format/asset_table.hpp"
#include "assets/serving/asset_serving.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace {

const tollen::assets::WebAssets& assets() {
    static const std::unique_ptr<const tollen::assets::WebAssets> table =
        tollen::assets::make_embedded_web_assets();
    return *table;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    if (assets().lookup(path)) {
        bool listed = false;
        for (const auto& entry : assets().listing()) {
            listed = listed || entry.path == path;
        }
        tollen::fuzz::check(listed, "a key the table answers is listed");
    }
    const auto served = tollen::assets::serve_asset(assets(), path);
    tollen::fuzz::check(served.has_value(), "every request path is answered");
    tollen::fuzz::check(!served->content_type.empty(), "every answer has a content type");
    return 0;
}
