/*
 * Builds the error texts of web requests from a libcurl result code or an HTTP status. Transport
 * puts a fixed category in front of the caller's detail, while Status rebuilds a status line from
 * its version, the numeric code and a reason phrase. Both lookup tables return string literals and
 * never null, so their results need no check.
 */
#include "engine/net/internal/WebRequestErrors.h"

#include <string_view>

namespace Engine {

namespace {

const char* Category(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return "Cannot resolve destination host";
    case CURLE_COULDNT_CONNECT:
        return "Cannot connect to destination host";
    case CURLE_OPERATION_TIMEDOUT:
        return "Request timeout";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
        return "Unable to complete SSL connection";
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
        return "Connection closed before the response was complete";
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
        return "Connection failed";
    case CURLE_TOO_MANY_REDIRECTS:
        return "Too many redirects";
    case CURLE_UNSUPPORTED_PROTOCOL:
        return "Unsupported protocol";
    case CURLE_URL_MALFORMAT:
        return "Malformed URL";
    case CURLE_OUT_OF_MEMORY:
        return "Out of memory";
    // Takes every code without a case above, so Transport has a text even when the detail is
    // empty.
    default:
        return "Request failed";
    }
}

const char* ReasonPhrase(std::int64_t code)
{
    switch (code) {
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 410:
        return "Gone";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    // Empty means there is no phrase for this code; Status then ends its text right after the
    // number.
    default:
        return "";
    }
}

}  // namespace

std::string WebRequestErrors::Transport(CURLcode code, const std::string& detail)
{
    std::string text = Category(code);
    if (!detail.empty()) {
        text += ": " + detail;
    }
    return text;
}

std::string WebRequestErrors::Status(const std::string& statusLine, std::int64_t code)
{
    std::string_view line = statusLine;
    // An empty or foreign line is replaced by a bare version, so code 404 gives "HTTP/1.1 404 Not
    // Found".
    if (!line.starts_with("HTTP/")) {
        line = "HTTP/1.1";
    }
    std::size_t first = line.find(' ');
    std::string_view version = line.substr(0, first);
    std::string_view reason;
    if (first != std::string_view::npos) {
        // The reason is everything after the second space and may contain spaces itself. "HTTP/2
        // 404 " has that space at index 10, which leaves an empty reason, and the table supplies
        // "Not Found".
        std::size_t second = line.find(' ', first + 1);
        if (second != std::string_view::npos) {
            reason = line.substr(second + 1);
        }
    }
    // The number is taken from the code argument, not from the received line.
    std::string text = std::string(version) + " " + std::to_string(code);
    std::string_view phrase = reason.empty() ? std::string_view(ReasonPhrase(code)) : reason;
    if (!phrase.empty()) {
        text += " ";
        text += phrase;
    }
    return text;
}

}  // namespace Engine
