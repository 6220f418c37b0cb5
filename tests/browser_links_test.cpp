/*
 * Table-driven test of opens_in_browser: each case pairs a URI with whether it should go to the
 * default browser, and only the http and https cases, in any letter case and with or without a
 * query string, expect true.
 */
#include "shell/page/browser_links.hpp"

#include <gtest/gtest.h>

namespace tollen::shell {
namespace {

TEST(BrowserLinks, OnlyWebAddressesGoToTheDefaultBrowser) {
    struct Case {
        const char* uri;
        bool opens;
    };
    const Case cases[] = {
        {"https://www.example.com/?s=1&q=%E4%BD%A0", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"data:text/html,<b>x</b>", false},
        {"tollen://localhost/index.html", false},
        {"tollen-ipc://localhost/x", false},
        {"mailto:someone@example.com", false},
        {"/relative/path", false},
        {"", false},
    };
    for (const auto& test_case : cases) {
        // Tags any failed expectation with the URI of that case.
        SCOPED_TRACE(test_case.uri);
        EXPECT_EQ(opens_in_browser(test_case.uri), test_case.opens);
    }
}

}  // namespace
}  // namespace tollen::shell
