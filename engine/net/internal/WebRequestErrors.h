#pragma once

// Internal to engine/net: the error texts of web requests, in one place.

#include <cstdint>
#include <string>

#include <curl/curl.h>

namespace Engine {

struct WebRequestErrors {
    static constexpr const char* kAborted = "Request aborted";
    static constexpr const char* kDisposed = "Request disposed";
    static constexpr const char* kRefused = "The download handler refused the received data";
    static constexpr const char* kShutDown = "Web requests were shut down";

    // "<what went wrong>: <the network library's detail>", e.g. "Cannot connect to destination
    // host: Failed to connect to 127.0.0.1 port 9 after 0 ms: Connection refused".
    static std::string Transport(CURLcode code, const std::string& detail);
    // The status line as received ("HTTP/1.1 404 Not Found"); a line without a reason phrase
    // (HTTP/2 sends none) gets the standard one.
    static std::string Status(const std::string& statusLine, std::int64_t code);
};

}  // namespace Engine
