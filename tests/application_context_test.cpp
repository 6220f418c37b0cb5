/*
 * Tests that the application record built from the compiled-in constants carries the expected
 * window, identity, security, front-end and icon settings, and that building it repeats exactly
 * and fails cleanly. Most tests build through built(), which fills an optional through
 * build_application_context's out-parameter and moves the record out. Other tests call
 * context_thread_body directly, or pass their own ContextConstants to make one conversion fail.
 * The failure test wraps each build in an AllocationMeter, so every block made before the throw
 * must be freed again. Icon tests index the RGBA buffer at four bytes per pixel, row by row.
 */
#include "context/application_context.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "context/build_failure.hpp"
#include "tests/allocation_meter.hpp"

namespace tollen::context {
namespace {

// Builds through the out-parameter form and moves the record out of the optional, so each test
// owns its own record.
ApplicationContext built() {
    std::optional<ApplicationContext> place;
    build_application_context(place);
    EXPECT_TRUE(place.has_value());
    return std::move(*place);
}

TEST(ApplicationContext, HoldsOneMainWindowTitledWithTheProductName) {
    const ApplicationContext context = built();
    ASSERT_EQ(context.configuration.app.windows.size(), 1u);
    const WindowSettings& window = context.configuration.app.windows.front();
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "Tollen");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 600);
    // Every other option is the reader's default.
    WindowSettings defaults;
    // Starting from a default WindowSettings and changing only the title makes the whole-struct
    // comparison fail if any other field of the built window differs from its default.
    defaults.title = "Tollen";
    EXPECT_EQ(window, defaults);
}

TEST(ApplicationContext, WindowSettingsLeftOutTakeTheReaderDefaults) {
    // Checks the defaults directly on a default-constructed WindowSettings, so the comparison
    // against defaults in the previous test rests on known values.
    const WindowSettings window;
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 600);
    EXPECT_TRUE(window.create && window.resizable && window.visible && window.decorations && window.focus);
    EXPECT_TRUE(window.drag_drop_enabled && window.allow_link_preview && window.shadow);
    EXPECT_FALSE(window.center || window.fullscreen || window.maximized || window.use_https_scheme ||
                 window.javascript_disabled || window.incognito || window.zoom_hotkeys_enabled);
    // Each of these optional settings must test false in a boolean context, so a single check
    // covers all seven.
    EXPECT_FALSE(window.x || window.y || window.user_agent || window.proxy_url || window.devtools ||
                 window.additional_browser_args || window.data_directory);
    EXPECT_EQ(window.scroll_bar_style, ScrollBarStyle::Default);
    EXPECT_EQ(window.title_bar_style, TitleBarStyle::Visible);
}

TEST(ApplicationContext, CarriesIdentityAndPackageDescription) {
    const ApplicationContext context = built();
    EXPECT_EQ(context.configuration.product_name, "Tollen");
    // The version is the project's (CMakeLists.txt), carried into the program by the build.
    EXPECT_EQ(context.configuration.version, TOLLEN_PROJECT_VERSION);
    EXPECT_EQ(context.configuration.identifier, settings::identifier);
    EXPECT_EQ(context.package.name, "Tollen");
    // The build supplies the version's three numbers as a comma-separated macro list, which
    // brace-initialises the array in major, minor, patch order.
    const std::array<std::uint64_t, 3> parts = {TOLLEN_PROJECT_VERSION_PARTS};
    EXPECT_EQ(context.package.version,
              (SemanticVersion{.major = parts[0], .minor = parts[1], .patch = parts[2]}));
    EXPECT_EQ(context.package.base_name, "Tollen");
    EXPECT_EQ(context.package.authors, settings::package_authors);
    // Compared by content: whether two uses of one literal share an address is the compiler's choice.
    EXPECT_EQ(context.package.description, settings::package_description);
}

TEST(ApplicationContext, PagesGetNoPolicyNoFreezingAndNoLocalFiles) {
    const ApplicationContext context = built();
    const SecuritySettings& security = context.configuration.app.security;
    EXPECT_FALSE(security.content_security_policy.has_value());
    EXPECT_FALSE(security.development_content_security_policy.has_value());
    EXPECT_FALSE(security.freeze_prototype);
    EXPECT_FALSE(security.asset_protocol.enabled);
    EXPECT_TRUE(security.asset_protocol.allowed_paths.empty());
}

TEST(ApplicationContext, FrontEndSourceAndTheRuntimeModeThatSetsNothing) {
    const ApplicationContext context = built();
    const HttpUrl& url = context.configuration.build.development_url;
    EXPECT_EQ(url.scheme, "http");
    EXPECT_EQ(url.port, std::optional<std::uint16_t>(1420));
    EXPECT_EQ(url.path, "/");
    EXPECT_EQ(context.configuration.build.front_end_folder, "../dist");
    // This build's runtime comes from an installer, so start-up never sets the runtime folder variable.
    const RuntimeInstallMode& mode = context.configuration.bundle.windows.runtime_install_mode;
    // ASSERT rather than EXPECT: std::get on the next line would throw std::bad_variant_access if
    // the mode held another alternative.
    ASSERT_TRUE(std::holds_alternative<RuntimeInstaller>(mode));
    EXPECT_TRUE(std::get<RuntimeInstaller>(mode).silent);
    EXPECT_EQ(runtime_folder_variable(mode, std::filesystem::path("/opt/tollen/tollen")), std::nullopt);
}

TEST(ApplicationContext, DefaultWindowIconIsOpaque32By32InConstantData) {
    // Builds two records independently, so the last check can compare where their icon bytes live.
    const ApplicationContext first = context_thread_body();
    const ApplicationContext second = context_thread_body();
    ASSERT_TRUE(first.default_window_icon.has_value());
    const WindowIconImage& icon = *first.default_window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    // 32 × 32 pixels at four bytes each (red, green, blue, alpha) gives 4096 bytes.
    ASSERT_EQ(icon.rgba.size(), 4096u);
    // Starting at index 3 and stepping by 4 visits the alpha byte of every pixel; on failure, i /
    // 4 names the pixel.
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
        ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
    }
    // Referred to, never copied: both records point at the same bytes.
    EXPECT_EQ(icon.rgba.data(), second.default_window_icon->rgba.data());
}

TEST(ApplicationContext, IconIsABlueRingOpenAtItsUpperRightOnWhite) {
    const WindowIconImage icon = default_window_icon_image();
    // Byte offset of pixel (x, y) in rows of 32 pixels of four bytes each: (16, 16) starts at (16
    // × 32 + 16) × 4 = 2112. Only the three colour bytes are returned.
    auto pixel = [&](int x, int y) {
        const auto at = static_cast<std::size_t>((y * 32 + x) * 4);
        return std::array<int, 3>{icon.rgba[at], icon.rgba[at + 1], icon.rgba[at + 2]};
    };
    const std::array<int, 3> white{255, 255, 255};
    const std::array<int, 3> blue{0x3b, 0x82, 0xf6};
    EXPECT_EQ(pixel(0, 0), white);    // corner
    EXPECT_EQ(pixel(16, 16), white);  // centre, inside the ring
    EXPECT_EQ(pixel(5, 16), blue);    // left side of the ring
    EXPECT_EQ(pixel(16, 27), blue);   // bottom of the ring
    EXPECT_EQ(pixel(16, 5), blue);    // top of the ring, left of the opening
    EXPECT_EQ(pixel(24, 8), white);   // the opening at the upper right
}

TEST(ApplicationContext, DesktopIconsAreTheWindowIconsPictureAtTheirSize) {
    const WindowIconImage window_icon = default_window_icon_image();
    // At 32 pixels the drawing must equal the window icon byte for byte.
    const auto same_size = draw_program_icon(32);
    EXPECT_TRUE(std::ranges::equal(same_size, window_icon.rgba));

    // At 128 pixels the ring is scaled, not cropped or tiled: the same landmarks, four times as far out.
    const auto large = draw_program_icon(128);
    ASSERT_EQ(large.size(), std::size_t{128} * 128 * 4);
    auto pixel = [&](int x, int y) {
        const auto at = static_cast<std::size_t>((y * 128 + x) * 4);
        return std::array<int, 3>{large[at], large[at + 1], large[at + 2]};
    };
    const std::array<int, 3> white{255, 255, 255};
    const std::array<int, 3> blue{0x3b, 0x82, 0xf6};
    // Each 32-pixel landmark (x, y) maps to the middle of its 4 × 4 block, (4x + 2, 4y + 2). So
    // the left side (5, 16) becomes (22, 66), the bottom (16, 27) becomes (66, 110) and the
    // opening (24, 8) becomes (98, 34).
    EXPECT_EQ(pixel(2, 2), white);
    EXPECT_EQ(pixel(64, 64), white);
    EXPECT_EQ(pixel(22, 66), blue);
    EXPECT_EQ(pixel(66, 110), blue);
    EXPECT_EQ(pixel(98, 34), white);
}

// Compares two records field by field. Web assets are compared by listing, and each file's
// compressed bytes must sit at the same address in both records.
void expect_same_record(const ApplicationContext& a, const ApplicationContext& b) {
    EXPECT_EQ(a.configuration, b.configuration);
    EXPECT_EQ(a.package, b.package);
    EXPECT_EQ(a.permission_catalogue, b.permission_catalogue);
    EXPECT_EQ(a.command_access, b.command_access);
    EXPECT_EQ(a.default_window_icon, b.default_window_icon);
    // Stops here if either record has no web assets, because the listings below are read through
    // them.
    ASSERT_TRUE(a.web_assets && b.web_assets);
    const auto listing_a = a.web_assets->listing();
    const auto listing_b = b.web_assets->listing();
    ASSERT_EQ(listing_a.size(), listing_b.size());
    for (std::size_t i = 0; i < listing_a.size(); ++i) {
        EXPECT_EQ(listing_a[i].path, listing_b[i].path);
        EXPECT_EQ(listing_a[i].compressed.data(), listing_b[i].compressed.data());
    }
}

TEST(ApplicationContext, TwoBuildsAreEqualWhateverTheEnvironment) {
    const ApplicationContext first = built();

    // Nothing outside the constants enters the build: not the working folder, not the environment.
    const auto previous_folder = std::filesystem::current_path();
    const char* previous_home = std::getenv("HOME");
    // getenv's text is copied into a string before setenv runs, because setenv may change or free
    // the storage that getenv's pointer refers to.
    const std::string saved_home = previous_home ? previous_home : "";
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    ::setenv("HOME", "/nonexistent-home", 1);
    ::setenv("XDG_DATA_HOME", "/nonexistent-data", 1);
    const ApplicationContext second = context_thread_body();
    // The working folder is put back before any comparison, so a failing check cannot leave later
    // tests running in the temporary folder.
    std::filesystem::current_path(previous_folder);
    if (previous_home) {
        ::setenv("HOME", saved_home.c_str(), 1);
    }
    ::unsetenv("XDG_DATA_HOME");

    expect_same_record(first, second);
}

// Pairs one constant that does not convert with a lower bound on the heap blocks the build must
// make before it reaches that constant, which shows how far the build got.
struct FailingConstant {
    const char* name;
    ContextConstants constants;
    long long at_least_blocks_before_failure;
};

TEST(ApplicationContext, AFailedConversionThrowsAndReleasesEverythingBuiltSoFar) {
    const FailingConstant cases[] = {
        {"development URL", {.development_url = "localhost:1420"}, 1},
        {"version", {.version = "1.0"}, 10},
        // The grants come last: by then the configuration and all fourteen tables stand.
        {"window label pattern", {.window_label_pattern = "[main"}, 1000},
    };
    {
        // Warm any one-time state of the libraries so that it does not count as kept.
        const ApplicationContext warm = built();
    }
    // For each case, the build runs inside a meter, the error is caught, and the counts are read
    // before the meter is destroyed at the end of the inner block.
    for (const FailingConstant& failing : cases) {
        SCOPED_TRACE(failing.name);
        // Declared before the meter starts: if it were ever filled, its blocks would show up as
        // held.
        std::optional<ApplicationContext> place;
        bool exact_message = false;
        bool names_the_constant = false;
        std::int64_t made = 0;
        std::int64_t kept = 0;
        {
            const test::AllocationMeter meter;
            try {
                // Only ContextBuildError is caught. If nothing is thrown, exact_message stays
                // false and the expectation below fails.
                build_application_context(place, failing.constants);
            } catch (const ContextBuildError& error) {
                // The message text is fixed whatever the failing constant is; the constant itself
                // is reported through detail().
                exact_message =
                    std::string_view(error.what()) == "called `Result::unwrap()` on an `Err` value";
                names_the_constant = !error.detail().empty();
            }
            made = meter.blocks_made();
            // Blocks held are blocks made less blocks freed since the meter started, so 0 means
            // every block the failed build allocated was released while unwinding.
            kept = meter.blocks_held();
        }
        EXPECT_TRUE(exact_message);
        EXPECT_TRUE(names_the_constant);
        EXPECT_FALSE(place.has_value());
        // A case that fails later must have made more blocks first, for example at least 1000 for
        // the window label pattern.
        EXPECT_GE(made, failing.at_least_blocks_before_failure);
        EXPECT_EQ(kept, 0);
    }
}

TEST(ApplicationContext, TheCompiledInConstantsAllConvert) {
    std::optional<ApplicationContext> place;
    // A value-initialised ContextConstants must build without throwing and must leave the optional
    // filled.
    EXPECT_NO_THROW(build_application_context(place, ContextConstants{}));
    EXPECT_TRUE(place.has_value());
}

}  // namespace
}  // namespace tollen::context
