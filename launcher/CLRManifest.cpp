/*
 * Reads tab-separated manifests into a CLRAssetDictionary and writes them back in the same column
 * order: name, version, hash, size. The file reader and the text reader share ParseLines, which
 * either fills the dictionary or fails as a whole with an error text. Errors are logged here
 * before they are returned, so a caller that logs them again doubles the entry. Writing builds the
 * whole text first and then hands it to an atomic replace.
 */
#include "launcher/CLRManifest.h"

#include "launcher/CLRLog.h"
#include "launcher/CLRManifestFile.h"
#include "launcher/CLRManifestLines.h"

namespace {

// Manifest and transfer errors belong to the download flow, which logs in category AA_Other.
void LogError(const std::string& text) { CLRLog::Error(clrLogType::AA_Other, "{0}", {text}); }

CLRManifestRead Failed(std::string error)
{
    // Logged before the move below empties the text. The result carries the error and no records.
    LogError(error);
    CLRManifestRead read;
    read.error = std::move(error);
    return read;
}

CLRManifestRead ParseLines(std::string_view text, bool lfOnly, std::string_view source)
{
    CLRManifestRead read;
    // About one line per 64 bytes in real manifests; reserving avoids rehashing a large one.
    read.assets.Reserve(text.size() / 64);
    std::string error;
    CLRManifestLines::ForEachLine(text, lfOnly, [&](std::string_view line, std::size_t number, bool) {
        std::string_view fields[CLRManifestLines::MAX_FIELDS];
        // Lines without exactly four fields are skipped without a log entry; an empty line counts
        // as one field.
        if (CLRManifestLines::SplitFields(line, fields) != 4) {
            return true;
        }
        std::int64_t size = 0;
        // A bad size fails the whole manifest, while a rejected name further down drops only its
        // own line. Because the size is looked at first, a line with both problems fails the
        // manifest.
        if (!CLRManifestLines::ParseSize(fields[3], size)) {
            // A later line of a name is skipped before its size is looked at: the first one wins.
            if (read.assets.ContainsKey(fields[0])) {
                return true;
            }
            error = "热更新> 清单解析失败：" + std::string(source) + " 第" + std::to_string(number) +
                    "行的文件大小不是十进制整数：" + CLRManifestLines::Printable(fields[3]);
            return false;
        }
        const std::string whyDropped = CLRManifestLines::RejectReason(line, fields[0]);
        if (!whyDropped.empty()) {
            LogError("热更新> 清单条目已忽略（" + whyDropped + "）：" + std::string(source) + " 第" + std::to_string(number) +
                     "行 " + CLRManifestLines::Printable(fields[0]));
            return true;
        }
        // The record takes the third column before the second: the hash comes ahead of the version
        // here, but after it in the text. For a repeated name TryAdd keeps the first record.
        read.assets.TryAdd(CLRUpdateObject{std::string(fields[0]), std::string(fields[2]), std::string(fields[1]), size,
                                           CLRFileState::Normal});
        return true;
    });
    if (!error.empty()) {
        // The records gathered so far are dropped with the local result, so callers never get half
        // a manifest.
        return Failed(std::move(error));
    }
    return read;
}

}  // namespace

CLRManifestRead CLRManifest::ParseManifest(const std::string& manifestPath)
{
    bool missing = false;
    std::string whyNot;
    const std::optional<std::string> text = CLRManifestFile::ReadAll(manifestPath, missing, whyNot);
    if (!text) {
        return Failed("热更新> 清单读取失败：" + whyNot);
    }
    // A missing file is not an error: it reads as an empty manifest, and nothing is logged.
    if (missing) {
        return {};
    }
    return ParseLines(*text, false, manifestPath);
}

CLRManifestRead CLRManifest::ParseManifestText(std::string_view text, std::string_view source)
{
    return ParseLines(text, true, source);
}

std::string CLRManifest::ManifestText(const CLRAssetDictionary& assetDict)
{
    std::string text;
    // 80 bytes a record is only an estimate; longer records just make the string grow.
    text.reserve(assetDict.Count() * 80);
    for (const CLRUpdateObject& record : assetDict) {
        text += record.name;
        text += '\t';
        text += record.version;
        text += '\t';
        text += record.HashOrMD5;
        text += '\t';
        text += std::to_string(record.size);
        text += '\n';
    }
    return text;
}

bool CLRManifest::WriteManifest(const CLRAssetDictionary& assetDict, const std::string& manifestPath, std::string* whyNot)
{
    std::string reason;
    if (CLRManifestFile::ReplaceAtomically(manifestPath, ManifestText(assetDict), reason)) {
        return true;
    }
    LogError("热更新> 清单写入失败：" + reason);
    // The caller's reason is optional, and it is written only on failure.
    if (whyNot != nullptr) {
        *whyNot = reason;
    }
    return false;
}

void CLRManifest::WriteForceManifest(const CLRAssetDictionary& assetDict, const CLRAssetDictionary& forceRemoteAssetDict,
                                     CLRAssetDictionary& forceAssetDict)
{
    // Takes the records from assetDict; the remote dictionary contributes only its names.
    // forceAssetDict is not cleared first: records already there stay, and one of the same name is
    // replaced in place.
    for (const CLRUpdateObject& record : assetDict) {
        if (forceRemoteAssetDict.ContainsKey(record.name)) {
            forceAssetDict.Set(record);
        }
    }
}

bool CLRManifest::IsSafeName(std::string_view name) { return CLRManifestLines::IsSafeName(name); }
