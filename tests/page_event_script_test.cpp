#include "shell/bridge/page_event_script.hpp"

#include <gtest/gtest.h>

namespace tollen::shell {
namespace {

TEST(PageEventScript, WritesTheNameAsALiteralAndTheDetailAsData) {
    EXPECT_EQ(
        page_event_script("tollen-files-dropped", R"([{"name":"a.png"}])"),
        R"(window.dispatchEvent(new CustomEvent("tollen-files-dropped", { detail: [{"name":"a.png"}] }));)");
    // A name cannot end the string it stands in.
    EXPECT_EQ(page_event_script(R"(x"));alert(1);(")", "null"),
              R"(window.dispatchEvent(new CustomEvent("x\"));alert(1);(\"", { detail: null }));)");
}

}  // namespace
}  // namespace tollen::shell
