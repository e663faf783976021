/*
 * Checks how a URL string is split into a kind, a location and an entry, and how an HTTP status
 * line becomes error text. Two table-driven tests feed WebUrl::Parse, one with URLs it accepts and
 * one with URLs it refuses, where the reason comes back through the error argument. The last test
 * calls WebRequestErrors::Status directly and needs no URL.
 */
#include "engine/net/WebUrl.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/net/internal/WebRequestErrors.h"

using Engine::WebUrl;

namespace {

TEST(WebUrlTest, KindsAndLocations)
{
    struct Case {
        const char* url;
        WebUrl::Kind kind;
        const char* location;
        const char* entry;
    };
    const Case cases[] = {
        {"http://cdn.example.com/a?v=1", WebUrl::Kind::Network, "http://cdn.example.com/a?v=1", ""},
        {"HTTPS://cdn.example.com/a", WebUrl::Kind::Network, "HTTPS://cdn.example.com/a", ""},
        {"cdn.example.com/config.json", WebUrl::Kind::Network, "https://cdn.example.com/config.json", ""},
        {"127.0.0.1:8443/a", WebUrl::Kind::Network, "https://127.0.0.1:8443/a", ""},
        {"localhost:80", WebUrl::Kind::Network, "https://localhost:80", ""},
        {"https://user@cdn.example.com:8443/a", WebUrl::Kind::Network, "https://user@cdn.example.com:8443/a", ""},
        {"https://[::1]:8443/a", WebUrl::Kind::Network, "https://[::1]:8443/a", ""},
        {"file:///data/a%20b.txt", WebUrl::Kind::File, "/data/a b.txt", ""},
        {"file://localhost/data/a.txt", WebUrl::Kind::File, "/data/a.txt", ""},
        {"file:///data/100%", WebUrl::Kind::File, "/data/100%", ""},
        {"jar:file:///opt/base.apk!/assets/AppConfig.txt", WebUrl::Kind::PackageEntry, "/opt/base.apk",
         "assets/AppConfig.txt"},
        {"jar:file:///opt/split_main.apk!assets/a.bin", WebUrl::Kind::PackageEntry, "/opt/split_main.apk",
         "assets/a.bin"},
    };
    for (const Case& item : cases) {
        std::string error;
        std::optional<WebUrl> url = WebUrl::Parse(item.url, error);
        ASSERT_TRUE(url.has_value()) << item.url << ": " << error;
        EXPECT_EQ(url->kind, item.kind) << item.url;
        EXPECT_EQ(url->location, item.location) << item.url;
        EXPECT_EQ(url->entry, item.entry) << item.url;
        // The string starts empty in each round, so this shows that a successful parse writes no
        // reason.
        EXPECT_EQ(error, "");
    }
}

TEST(WebUrlTest, UnusableUrlsGiveAReason)
{
    struct Case {
        const char* url;
        const char* errorStart;
    };
    const Case cases[] = {
        {"", "URL is empty"},
        {"ftp://host/a", "Unsupported URL scheme \"ftp\""},
        {"gopher://host/a", "Unsupported URL scheme \"gopher\""},
        {"file://host/a", "File URL must name an absolute local path"},
        {"file://", "File URL must name an absolute local path"},
        {"file:///a%00b", "File URL contains a NUL character"},
        {"jar:http://host/a.apk!/a", "Package URL must name a local file"},
        {"jar:file:///a.apk", "Package URL has no \"!\""},
        {"jar:file:///a.apk!/", "Package URL names no entry"},
        // Without a host a transport would read the path's first segment as one (3091 = 0.0.12.19).
        {"https:///3091/1/1.2.0/config.json", "URL names no host"},
        {"http://", "URL names no host"},
        {"https://user@:443/a", "URL names no host"},
        {"https://[]/a", "URL names no host"},
        {"/3091/config.json", "URL names no host"},
        {"?v=1", "URL names no host"},
    };
    for (const Case& item : cases) {
        std::string error;
        EXPECT_FALSE(WebUrl::Parse(item.url, error).has_value()) << item.url;
        // Compares just the start of the message, so details may be appended to a reason without
        // breaking the table.
        EXPECT_TRUE(error.starts_with(item.errorStart)) << item.url << ": " << error;
    }
}

TEST(WebRequestErrorsTest, StatusTextKeepsTheReceivedLineAndFillsAMissingReason)
{
    EXPECT_EQ(Engine::WebRequestErrors::Status("HTTP/1.1 404 Not Found", 404), "HTTP/1.1 404 Not Found");
    EXPECT_EQ(Engine::WebRequestErrors::Status("HTTP/1.0 418 I'm a teapot", 418), "HTTP/1.0 418 I'm a teapot");
    // A line without a reason gets the standard phrase for its code. 599 has none, so that line
    // stays as received, without a trailing space. With no line at all, the text is built from the
    // code alone and begins with HTTP/1.1.
    EXPECT_EQ(Engine::WebRequestErrors::Status("HTTP/2 503", 503), "HTTP/2 503 Service Unavailable");
    EXPECT_EQ(Engine::WebRequestErrors::Status("HTTP/2 599", 599), "HTTP/2 599");
    EXPECT_EQ(Engine::WebRequestErrors::Status("", 500), "HTTP/1.1 500 Internal Server Error");
}

}  // namespace
