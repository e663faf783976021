#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tools/content/ContentResult.h"

namespace PelagoContent {

// The version-control document the launcher fetches, written at its address below the endpoint's
// folder: "<root>/<opGameId>/<opId>/<X.Y.Z>/config<suffix>.json". It carries every key the
// launcher's remote parser requires; "HotUpdateUrl" lists one or two download-line roots (host
// and path, no query). Text keys not given are empty; "Extra", when given, is a JSON object.
//
//   PelagoContent::ConfigOptions options;
//   options.root = "www"; options.opGameId = "3091"; options.opId = "2150"; options.version = "1.0.0";
//   options.csVersion = "2"; options.csMd5 = "2"; options.lines = {"127.0.0.1:8443/cdn1"};
//   PelagoContent::Result written = PelagoContent::WriteConfigDocument(options);
struct ConfigOptions {
    std::filesystem::path root;
    std::string opGameId;
    std::string opId;
    std::string version;
    std::string suffix;
    std::string csVersion;
    std::string csMd5;
    std::vector<std::string> lines;
    std::optional<std::string> extraJson;
    // Other text keys of the document ("ABVersion", "GetServerListUrl", ...).
    std::map<std::string, std::string> fields;
    bool reviewMode = false;
    bool crypto = false;
};

// The text keys a document carries besides CSVersion and CSMD5, which `fields` may set.
const std::vector<std::string>& ConfigTextKeys();

// The document's path below root, or the reason the identity values cannot name one.
Result ConfigDocumentPath(const ConfigOptions& options, std::filesystem::path& path);
Result ConfigDocumentText(const ConfigOptions& options, std::string& text);
Result WriteConfigDocument(const ConfigOptions& options, std::filesystem::path* written = nullptr);

}  // namespace PelagoContent
