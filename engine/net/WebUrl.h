#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace Engine {

// Where a web request reads from, taken apart from its URL text.
//
//   http://host/a, https://host/a           over the network
//   host/a                                   no scheme: over HTTPS (https://host/a)
//   file:///abs/path                         a local file (percent escapes decoded)
//   jar:file:///abs/app.pkg!/assets/a.txt    an entry of a zip package
//
//   std::string error;
//   std::optional<WebUrl> url = WebUrl::Parse("jar:file:///opt/app.pkg!/assets/a.txt", error);
struct WebUrl {
    enum class Kind { Network, File, PackageEntry };

    Kind kind = Kind::Network;
    // Network: the URL to request, with its scheme. File and PackageEntry: the local file path.
    std::string location;
    // PackageEntry: the entry's name inside the package.
    std::string entry;

    // Absent, with a reason in `error`, for an empty URL, a network URL without a host
    // ("https:///a", "/a"), an unsupported scheme, a file URL of another host, a package URL
    // without "!" or without an entry, or a path with a NUL.
    static std::optional<WebUrl> Parse(std::string_view url, std::string& error);
};

}  // namespace Engine
