/*
 * Builds the JSON document that tells the launcher which version to fetch and from where, and
 * writes it at the path its identity values spell out. WriteConfigDocument first has
 * ConfigDocumentPath check those values and form the path, then has ConfigDocumentText check the
 * content and produce the text. Only when both succeed is anything written. One key list drives
 * both the check of the caller's extra fields and the filling of the document.
 */
#include "tools/content/ConfigWriter.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cslib/utility/AtomicFile.h"
#include "tools/content/FileIo.h"
#include "tools/content/JsonText.h"
#include "tools/content/VersionFolders.h"

namespace PelagoContent {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

// Accepts exactly three dot-separated runs of digits. "1.2.0" gives the parts "1", "2" and "0" and
// passes; "1.2" ends with two parts, and "1.2." fails on its empty last part.
bool IsGameVersion(const std::string& text)
{
    int parts = 0;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (part.empty() || !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; })) {
            return false;
        }
        ++parts;
        if (dot == std::string::npos) {
            return parts == 3;
        }
        start = dot + 1;
    }
}

// Refuses blanks, control characters and the marks that start a query or fragment, since a line is
// only a host and path root.
Result CheckLine(const std::string& line)
{
    if (line.empty()) {
        return Result::Fail("a download line is empty");
    }
    for (const char c : line) {
        // The cast matters where char is signed: without it, bytes from 0x80 up would be negative
        // and count as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '?' || c == '#') {
            return Result::Fail("the download line \"" + line + "\" must be a host and path without blanks or a query");
        }
    }
    return Result::Success();
}

}  // namespace

// Keys outside this list are refused in `fields`. The order here does not show in the output,
// because the JSON object sorts its keys.
const std::vector<std::string>& ConfigTextKeys()
{
    static const std::vector<std::string> keys{
        "AppRange",     "APPDownloadUrl", "OverrideOpGameId", "LuaVersion", "LuaMD5",           "ABVersion",   "ABMD5",
        "AudioVersion", "AudioMD5",       "TableVersion",     "TableMD5",   "GetServerListUrl", "GetNoticeUrl"};
    return keys;
}

// With root "www", ids "3091" and "2150", version "1.0.0" and no suffix, the path is
// "www/3091/2150/1.0.0/config.json". `path` is set only on success.
Result ConfigDocumentPath(const ConfigOptions& options, fs::path& path)
{
    const std::pair<const char*, const std::string*> segments[] = {
        {"--opgameid", &options.opGameId}, {"--opid", &options.opId}, {"--version", &options.version}};
    // Each value becomes one folder level, so a separator or ".." in it would move the document
    // elsewhere in the tree.
    for (const auto& [option, value] : segments) {
        if (!IsPlainSegment(*value)) {
            return Result::Fail(std::string(option) + " \"" + *value +
                                "\" must be one folder name (no \"/\", no \"..\")");
        }
    }
    // The launcher asks for "version_" + CSVersion below the kind folder, a folder publish makes.
    if (const std::string why = VersionFolders::WhyNotAVersion(options.csVersion); !why.empty()) {
        return Result::Fail("--cs-version \"" + options.csVersion + "\" " + why);
    }
    if (!IsGameVersion(options.version)) {
        return Result::Fail("--version \"" + options.version + "\" must be major.minor.patch, e.g. 1.2.0");
    }
    // The whole file name is checked, not the suffix alone: the suffix "." looks harmless but
    // makes "config..json", which contains ".." and is refused.
    const std::string file = "config" + options.suffix + ".json";
    if (!options.suffix.empty() && !IsPlainSegment(file)) {
        return Result::Fail("--suffix \"" + options.suffix + "\" must fit in one file name (no \"/\", no \"..\")");
    }
    path = options.root / options.opGameId / options.opId / options.version / file;
    return Result::Success();
}

// Assembles the document in memory and touches no file. `text` is assigned at the very end, so a
// failure leaves it unchanged.
Result ConfigDocumentText(const ConfigOptions& options, std::string& text)
{
    if (options.lines.empty() || options.lines.size() > 2) {
        return Result::Fail("give one or two download lines (--line)");
    }
    for (const std::string& line : options.lines) {
        if (Result checked = CheckLine(line); !checked.Ok()) {
            return checked;
        }
    }
    // Both letter cases are accepted, and the value is written as given.
    if (options.csMd5.size() != 32 || !std::all_of(options.csMd5.begin(), options.csMd5.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        })) {
        return Result::Fail("--cs-md5 \"" + options.csMd5 +
                            "\" must be 32 hex digits, the MD5 of the version's ResourceManifest_hash.txt");
    }
    const std::vector<std::string>& keys = ConfigTextKeys();
    // The filling loop below looks up known keys only, so without this check a misspelt key would
    // be dropped silently.
    for (const auto& [key, value] : options.fields) {
        if (std::find(keys.begin(), keys.end(), key) == keys.end()) {
            return Result::Fail("\"" + key + "\" is not a text key of the version-control document");
        }
    }
    Json document = Json::object();
    // Every key is written even when no value was given, with an empty string in its place.
    for (const std::string& key : keys) {
        auto given = options.fields.find(key);
        document[key] = given != options.fields.end() ? given->second : std::string();
    }
    document["CSVersion"] = options.csVersion;
    document["CSMD5"] = options.csMd5;
    document["IsReviewMode"] = options.reviewMode;
    document["IsCrypto"] = options.crypto;
    // An array even when there is only one line.
    document["HotUpdateUrl"] = options.lines;
    // Without extra text the "Extra" key is left out altogether, not written as null.
    if (options.extraJson) {
        Json extra;
        if (Result parsed = ParseJsonText(*options.extraJson, "--extra", extra); !parsed.Ok()) {
            return parsed;
        }
        if (!extra.is_object()) {
            return Result::Fail("--extra must be a JSON object, e.g. {\"downloadWhilePlay\": false}");
        }
        document["Extra"] = std::move(extra);
    }
    text = document.dump(2) + "\n";
    return Result::Success();
}

// Path and text are settled before the write, so invalid options never reach the disk. `written`
// receives the path only after the write succeeded.
Result WriteConfigDocument(const ConfigOptions& options, fs::path* written)
{
    fs::path path;
    if (Result located = ConfigDocumentPath(options, path); !located.Ok()) {
        return located;
    }
    std::string text;
    if (Result made = ConfigDocumentText(options, text); !made.Ok()) {
        return made;
    }
    std::string why;
    if (!CSLib::Utility::AtomicFile::Write(path, text, why, OutputWrite(0644))) {
        return Result::Fail(why);
    }
    if (written != nullptr) {
        *written = path;
    }
    return Result::Success();
}

}  // namespace PelagoContent
