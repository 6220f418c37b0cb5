/*
 * Checks that fill_script_template writes each placeholder's value into the script as a JSON
 * literal: strings are quoted and escaped, and the number 2 is written bare. Filling happens in
 * one pass, so text placed from one value is never searched again for placeholders.
 */
#include "shell/bridge/script_template.hpp"

#include <gtest/gtest.h>

namespace tollen::shell {
namespace {

TEST(ScriptTemplate, FillsEveryPlaceholderWithItsValueAsAJsonLiteralInOnePass) {
    struct Case {
        const char* name;
        std::string_view script;
        std::string value;
        std::string expected;
    };
    const Case cases[] = {
        {"every occurrence", "var a = @A@, b = @A@;", "x", R"(var a = "x", b = "x";)"},
        {"a quote cannot end the literal", "var a = @A@;", "\"</script><script>alert(1)",
         R"js(var a = "\"</script><script>alert(1)";)js"},
        {"a placeholder inside a value is not filled again", "@A@ @B@", "@B@", R"("@B@" 2)"},
        {"bytes that are not UTF-8 become U+FFFD", "@A@", "a\xff", "\"a\xEF\xBF\xBD\""},
        {"no placeholder", "plain", "x", "plain"},
    };
    for (const auto& test_case : cases) {
        SCOPED_TRACE(test_case.name);
        // Both placeholders are given in every case, even where the script uses only @A@ or none.
        EXPECT_EQ(fill_script_template(test_case.script, {{"@A@", test_case.value}, {"@B@", 2}}),
                  test_case.expected);
    }
}

}  // namespace
}  // namespace tollen::shell
