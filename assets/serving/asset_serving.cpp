/*
 * Answers page requests out of the embedded asset table. serve_asset turns the request path into a
 * table key, tries a fixed list of candidate keys and pairs the first bytes found with a content
 * type. content_type_for takes that type from the bytes' signature through
 * recognise_file_signature. It falls back to the extension table when no signature matches, when
 * the signature reads as plain text, or when the path ends in ".svg".
 */
#include "assets/serving/asset_serving.hpp"

#include <array>
#include <utility>

#include "assets/serving/file_signature.hpp"
#include "support/percent_decode.hpp"

namespace tollen::assets {
namespace {

constexpr std::string_view page_key = "/index.html";

struct ExtensionType {
    std::string_view extension;
    std::string_view type;
};

constexpr auto extension_types = std::to_array<ExtensionType>({
    {"bin", "application/octet-stream"},
    {"css", "text/css"},
    {"less", "text/css"},
    {"sass", "text/css"},
    {"styl", "text/css"},
    {"csv", "text/csv"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"js", "text/javascript"},
    {"mjs", "text/javascript"},
    {"json", "application/json"},
    {"jsonld", "application/ld+json"},
    {"mp4", "video/mp4"},
    {"rtf", "application/rtf"},
    {"svg", "image/svg+xml"},
    {"txt", "text/plain"},
});

constexpr std::string_view fallback_type = "text/html";

// The extension is whatever follows the last dot, so "/app.min.js" gives "js"; a path with no dot,
// or one whose extension is not listed, gets text/html.
std::string_view type_for_extension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    const std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    for (const ExtensionType& entry : extension_types) {
        if (entry.extension == extension) {
            return entry.type;
        }
    }
    return fallback_type;
}

}  // namespace

std::string content_type_for(std::span<const std::uint8_t> bytes, std::string_view request_path) {
    // SVG is text with no binary signature, so only its extension can give it image/svg+xml.
    if (!request_path.ends_with(".svg")) {
        if (const auto recognised = recognise_file_signature(bytes);
            recognised && *recognised != "text/plain") {
            return std::string(*recognised);
        }
    }
    return std::string(type_for_extension(request_path));
}

std::optional<ServedAsset> serve_asset(const WebAssets& assets, std::string_view request_path) {
    if (request_path.ends_with('/')) {
        request_path.remove_suffix(1);
    }
    std::string path = support::percent_decode(request_path);
    // Decoding happens before this test, so a request of "/" or "" becomes "index.html".
    if (path.empty()) {
        path = "index.html";
    } else if (path.starts_with('/')) {
        // Only one leading slash is stripped, so the key built below starts with exactly one slash
        // for ordinary requests.
        path.erase(0, 1);
    }

    const std::string key = "/" + path;
    // The order matters: "/about" tries "/about", then "/about.html", then "/about/index.html",
    // and last the page itself, so any unknown path is answered with the page.
    const std::array<std::string, 4> candidates{key, key + ".html", key + "/index.html",
                                                std::string(page_key)};
    for (const std::string& candidate : candidates) {
        if (auto bytes = assets.lookup(candidate)) {
            std::string content_type = content_type_for(*bytes, path);
            return ServedAsset{.bytes = std::move(*bytes), .content_type = std::move(content_type)};
        }
    }
    return std::nullopt;
}

}  // namespace tollen::assets
