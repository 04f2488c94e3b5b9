// The URL pieces a request and its reports need, and the form encoding of a POST body.
#include <gtest/gtest.h>

#include "base/url.h"

namespace {

// The scheme is matched without regard to case and comes back lower case, while the host keeps its
// case. Without a port https takes 443, and an IPv6 host loses its brackets. A missing path
// becomes "/", but a query right after the host stays "?query" with no slash.
TEST(ParseHttpUrlTest, TakesHttpAndHttpsWithHostAndPort) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        int port;
        const char* pathAndQuery;
    };
    const Case cases[] = {
        {"https://login.microsoftonline.com/t/oauth2/v2.0/token", "https",
         "login.microsoftonline.com", 443, "/t/oauth2/v2.0/token"},
        {"HTTPS://Example.org", "https", "Example.org", 443, "/"},
        {"http://127.0.0.1:8080/ping?x=1", "http", "127.0.0.1", 8080, "/ping?x=1"},
        {"https://[::1]:8443/", "https", "::1", 8443, "/"},
        {"https://host?query", "https", "host", 443, "?query"},
    };
    for (const Case& c : cases) {
        const auto parts = base::ParseHttpUrl(c.url);
        ASSERT_TRUE(parts) << c.url;
        EXPECT_EQ(parts->scheme, c.scheme) << c.url;
        EXPECT_EQ(parts->host, c.host) << c.url;
        EXPECT_EQ(parts->port, c.port) << c.url;
        EXPECT_EQ(parts->pathAndQuery, c.pathAndQuery) << c.url;
    }
}

// Refused forms include: no scheme, a scheme other than http or https, an empty host, user info,
// port 0 or above 65535, a port with letters or none after ':', an unclosed bracket, and a blank
// in the host.
TEST(ParseHttpUrlTest, RefusesWhatIsNoHttpUrlWithAHost) {
    for (const char* url :
         {"", "login.microsoftonline.com/token", "ftp://host/", "file:///etc", "https://",
          "https:///path", "https://user:pw@host/", "https://host:0/", "https://host:65536/",
          "https://host:12a/", "https://[::1/", "https://ho st/", "https://host:/"}) {
        EXPECT_FALSE(base::ParseHttpUrl(url)) << url;
    }
}

// The default port is left out and any other port kept. An IPv6 host gets its brackets back, and
// path and query never appear.
TEST(UrlOriginTest, NamesSchemeHostAndAPortThatIsNotTheDefault) {
    EXPECT_EQ(base::UrlOrigin(*base::ParseHttpUrl("https://h.example/secret?k=v")),
              "https://h.example");
    EXPECT_EQ(base::UrlOrigin(*base::ParseHttpUrl("http://h.example:8080/secret")),
              "http://h.example:8080");
    EXPECT_EQ(base::UrlOrigin(*base::ParseHttpUrl("https://[::1]:9/")), "https://[::1]:9");
}

// A blank becomes '+', while '~', '_', '-' and '.' stay. Everything else becomes %XX with
// upper-case hex, and a non-ASCII character is written byte by byte of its UTF-8. An empty list
// gives an empty string.
TEST(FormEncodeTest, EscapesAllButTheUnreservedCharacters) {
    EXPECT_EQ(base::FormEncode({{"grant_type", "client_credentials"},
                                {"scope", "https://outlook.office365.com/.default"},
                                {"client_secret", "a b&c=d+e~f_g-h.i%ü"}}),
              "grant_type=client_credentials&scope=https%3A%2F%2Foutlook.office365.com%2F.default"
              "&client_secret=a+b%26c%3Dd%2Be~f_g-h.i%25%C3%BC");
    EXPECT_EQ(base::FormEncode({}), "");
}

}  // namespace
