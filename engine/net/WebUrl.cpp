#include "engine/net/WebUrl.h"

#include <algorithm>
#include <cctype>

namespace Engine {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size()) {
        return false;
    }
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A "%" not followed by two hex digits stays as written, as browsers do.
std::string PercentDecode(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = HexValue(text[i + 1]);
            int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                result.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        result.push_back(text[i]);
    }
    return result;
}

// The scheme of a URL: letters, digits, "+", "-", "." before the first ":", starting with a
// letter. "127.0.0.1:8080/x" and "host:80" have a port there, not a scheme: a scheme is only
// taken when "://" or "jar:" follows, so a scheme-less host with a port is not mistaken for one.
std::optional<std::string> SchemeOf(std::string_view url)
{
    std::size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    std::string_view candidate = url.substr(0, colon);
    if (!std::isalpha(static_cast<unsigned char>(candidate[0]))) {
        return std::nullopt;
    }
    for (char c : candidate) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }
    std::string scheme(candidate);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (url.substr(colon).starts_with("://") || scheme == "jar") {
        return scheme;
    }
    return std::nullopt;
}

// "file:///abs" and "file://localhost/abs" name local files; any other host does not.
std::optional<std::string> FilePath(std::string_view fileUrl, std::string& error)
{
    std::string_view rest = fileUrl.substr(std::string_view("file://").size());
    if (StartsWithNoCase(rest, "localhost/")) {
        rest.remove_prefix(std::string_view("localhost").size());
    }
    if (rest.empty() || rest.front() != '/') {
        error = "File URL must name an absolute local path: " + std::string(fileUrl);
        return std::nullopt;
    }
    std::string path = PercentDecode(rest);
    if (path.find('\0') != std::string::npos) {
        error = "File URL contains a NUL character";
        return std::nullopt;
    }
    return path;
}

// The host of a network URL ("https://user@host:443/a" -> "host"); empty when the authority
// names none. A transport given "https:///3091/a" would take the path's first segment for a
// host (3091 = 0.0.12.19): such a URL must never leave the process.
std::string_view HostOf(std::string_view networkUrl)
{
    std::string_view authority = networkUrl.substr(networkUrl.find("://") + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        return close == std::string_view::npos ? std::string_view{} : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

std::optional<WebUrl> NetworkUrl(std::string location, std::string& error)
{
    if (HostOf(location).empty()) {
        error = "URL names no host: " + location;
        return std::nullopt;
    }
    return WebUrl{WebUrl::Kind::Network, std::move(location), {}};
}

}  // namespace

std::optional<WebUrl> WebUrl::Parse(std::string_view url, std::string& error)
{
    error.clear();
    if (url.empty()) {
        error = "URL is empty";
        return std::nullopt;
    }
    std::optional<std::string> scheme = SchemeOf(url);
    if (!scheme) {
        return NetworkUrl("https://" + std::string(url), error);
    }
    if (*scheme == "http" || *scheme == "https") {
        return NetworkUrl(std::string(url), error);
    }
    if (*scheme == "file") {
        std::optional<std::string> path = FilePath(url, error);
        if (!path) {
            return std::nullopt;
        }
        return WebUrl{Kind::File, *path, {}};
    }
    if (*scheme == "jar") {
        std::string_view inner = url.substr(4);
        if (!StartsWithNoCase(inner, "file://")) {
            error = "Package URL must name a local file: " + std::string(url);
            return std::nullopt;
        }
        // The first "!" ends the package path: package files do not carry one in their names.
        std::size_t bang = inner.find('!');
        if (bang == std::string_view::npos) {
            error = "Package URL has no \"!\" before the entry name: " + std::string(url);
            return std::nullopt;
        }
        std::optional<std::string> path = FilePath(inner.substr(0, bang), error);
        if (!path) {
            return std::nullopt;
        }
        std::string entry = PercentDecode(inner.substr(bang + 1));
        while (!entry.empty() && entry.front() == '/') {
            entry.erase(entry.begin());
        }
        if (entry.empty()) {
            error = "Package URL names no entry: " + std::string(url);
            return std::nullopt;
        }
        return WebUrl{Kind::PackageEntry, *path, entry};
    }
    error = "Unsupported URL scheme \"" + *scheme + "\": " + std::string(url);
    return std::nullopt;
}

}  // namespace Engine
