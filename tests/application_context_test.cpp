#include "context/application_context.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tollen::context {
namespace {

TEST(ApplicationContext, HoldsOneMainWindowTitledWithTheProductName) {
    std::optional<ApplicationContext> context;
    build_application_context(context);
    ASSERT_TRUE(context.has_value());
    ASSERT_EQ(context->configuration.app.windows.size(), 1u);
    const WindowSettings& window = context->configuration.app.windows.front();
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "Tollen");
    EXPECT_EQ(window.url, "index.html");
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 600);
}

TEST(ApplicationContext, DefaultWindowIconIsOpaque32By32) {
    const ApplicationContext context = context_thread_body();
    ASSERT_TRUE(context.default_window_icon.has_value());
    const WindowIconImage& icon = *context.default_window_icon;
    EXPECT_EQ(icon.width, 32u);
    EXPECT_EQ(icon.height, 32u);
    ASSERT_EQ(icon.rgba.size(), 4096u);
    for (std::size_t i = 3; i < icon.rgba.size(); i += 4) {
        ASSERT_EQ(icon.rgba[i], 255) << "pixel " << i / 4;
    }
}

}  // namespace
}  // namespace tollen::context
