#include "context/http_url.hpp"

#include <gtest/gtest.h>

namespace tollen::context {
namespace {

TEST(HttpUrl, ParsesAndSerialisesLikeTheUrlStandard) {
    struct Case {
        const char* text;
        const char* href;
        const char* host;
        std::optional<std::uint16_t> port;
    };
    const Case cases[] = {
        {"http://localhost:1420/", "http://localhost:1420/", "localhost", 1420},
        {"http://localhost:1420", "http://localhost:1420/", "localhost", 1420},
        {"HTTP://LocalHost:80/a/b?x=1#top", "http://localhost/a/b?x=1#top", "localhost", std::nullopt},
        {"https://example.com:443", "https://example.com/", "example.com", std::nullopt},
        {"http://127.0.0.1:1420/", "http://127.0.0.1:1420/", "127.0.0.1", 1420},
        {"http://[::1]:1420/", "http://[::1]:1420/", "[::1]", 1420},
    };
    for (const Case& c : cases) {
        const auto url = parse_http_url(c.text);
        ASSERT_TRUE(url.has_value()) << c.text << ": " << url.error().reason;
        EXPECT_EQ(url->href(), c.href);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
    }
}

TEST(HttpUrl, RefusesWhatIsNotAnAbsoluteHttpAddress) {
    for (const char* text : {"", "localhost:1420", "/index.html", "file:///tmp/x", "tollen://localhost/",
                             "http://", "http:///path", "http://local host/", "http://localhost:99999/",
                             "http://user:secret@localhost/", "http://localhost/\n"}) {
        EXPECT_FALSE(parse_http_url(text).has_value()) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace tollen::context
