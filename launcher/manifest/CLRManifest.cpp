/*
 * Turns manifest text into a CLRAssetDictionary and back. ParseManifest feeds RecordLines with
 * pieces of a file and ParseManifestText with one whole text; Line checks a record and adds it,
 * and Finish hands out either the records or the error that stopped the reading. Writing goes
 * through ManifestText to ReplaceAtomically. Failed reads and writes are logged here as well as
 * returned, so callers need not log them again.
 */
#include "launcher/manifest/CLRManifest.h"

#include <algorithm>

#include <sys/stat.h>

#include "launcher/manifest/CLRManifestFile.h"
#include "launcher/manifest/CLRManifestLines.h"
#include "launcher/manifest/CLRManifestLog.h"

namespace {

void LogError(const std::string& text)
{
    CLRManifestLog::Error(text);
}

// The result carries no records, not even those read before the failure.
CLRManifestRead Failed(std::string error)
{
    LogError(error);
    CLRManifestRead read;
    read.error = std::move(error);
    return read;
}

// Reads record lines into a dictionary; a text may come in several pieces, each starting at a
// line start.
class RecordLines {
public:
    // Keeps a view: the source text must outlive this object.
    explicit RecordLines(std::string_view source) : m_source(source) {}

    void Reserve(std::size_t bytes)
    {
        // About one line per 64 bytes in real manifests; reserving avoids rehashing a large one.
        // A size beyond any real manifest (a hostile or sparse file) reserves no more than this.
        constexpr std::size_t mostBytes = std::size_t{64} << 20;
        // A 6,400-byte file reserves 100 records; the cap of 64 MiB allows 1,048,576.
        m_read.assets.Reserve(std::min(bytes, mostBytes) / 64);
    }

    // False once a line fails the whole read.
    bool Piece(std::string_view text, bool lfOnly, bool first)
    {
        auto onLine = [this](std::string_view line, std::size_t number, bool) {
            m_lines = number;
            return Line(line, number);
        };
        if (first) {
            return CLRManifestLines::ForEachLine(text, lfOnly, onLine);
        }
        return CLRManifestLines::ForEachLineFrom(text, lfOnly, m_lines + 1, onLine);
    }

    CLRManifestRead Finish()
    {
        if (!m_error.empty()) {
            return Failed(std::move(m_error));
        }
        // Moves the records out, so it may be called once.
        return std::move(m_read);
    }

private:
    bool Line(std::string_view line, std::size_t number)
    {
        std::string_view fields[CLRManifestLines::MAX_FIELDS];
        if (CLRManifestLines::SplitFields(line, fields) != 4) {
            return true;
        }
        std::int64_t size = 0;
        // Checked before the name, so a bad size on a line with a rejected name still fails the
        // whole read. It is forgiven only when an earlier line of that name was accepted.
        if (!CLRManifestLines::ParseSize(fields[3], size)) {
            // A later line of a name is skipped before its size is looked at: the first one wins.
            if (m_read.assets.ContainsKey(fields[0])) {
                return true;
            }
            m_error = "热更新> 清单解析失败：" + std::string(m_source) + " 第" + std::to_string(number) +
                      "行的文件大小不是十进制整数：" + CLRManifestLines::Printable(fields[3]);
            return false;
        }
        // An empty reason means the record is kept. A rejected line is logged and reading goes on.
        const std::string whyDropped = CLRManifestLines::RejectReason(line, fields[0]);
        if (!whyDropped.empty()) {
            LogError("热更新> 清单条目已忽略（" + whyDropped + "）：" + std::string(m_source) + " 第" +
                     std::to_string(number) + "行 " + CLRManifestLines::Printable(fields[0]));
            return true;
        }
        // The line holds the version before the hash, while the record takes the hash first, hence
        // fields[2] before fields[1]. The texts are copied because the views point into a buffer
        // that the next piece overwrites.
        m_read.assets.TryAdd(CLRUpdateObject{std::string(fields[0]), std::string(fields[2]), std::string(fields[1]),
                                             size, CLRFileState::Normal});
        return true;
    }

    std::string_view m_source;
    CLRManifestRead m_read;
    std::string m_error;
    std::size_t m_lines = 0;
};

}  // namespace

CLRManifestRead CLRManifest::ParseManifest(const std::string& manifestPath)
{
    // Parsed piece by piece as it is read: a large manifest is never held whole beside its records.
    RecordLines records(manifestPath);
    struct stat info {};
    // Just a size hint: if stat fails, nothing is reserved and ReadInPieces finds out what is
    // wrong.
    if (::stat(manifestPath.c_str(), &info) == 0 && info.st_size > 0) {
        records.Reserve(static_cast<std::size_t>(info.st_size));
    }
    bool missing = false;
    bool first = true;
    bool failed = false;
    std::string whyNot;
    const bool read = CLRManifestFile::ReadInPieces(manifestPath, missing, whyNot, [&](std::string_view piece) {
        failed = !records.Piece(piece, false, first);
        first = false;
        return !failed;
    });
    if (!read) {
        return Failed("热更新> 清单读取失败：" + whyNot);
    }
    // Not an error: the result is Ok with an empty dictionary.
    if (missing) {
        return {};
    }
    return records.Finish();
}

CLRManifestRead CLRManifest::ParseManifestText(std::string_view text, std::string_view source)
{
    RecordLines records(source);
    records.Reserve(text.size());
    // The result can be ignored, because Finish checks the error that Line left behind.
    records.Piece(text, true, true);
    return records.Finish();
}

std::string CLRManifest::ManifestText(const CLRAssetDictionary& assetDict)
{
    std::string text;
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

bool CLRManifest::WriteManifest(const CLRAssetDictionary& assetDict, const std::string& manifestPath,
                                std::string* whyNot)
{
    std::string reason;
    if (CLRManifestFile::ReplaceAtomically(manifestPath, ManifestText(assetDict), reason)) {
        return true;
    }
    LogError("热更新> 清单写入失败：" + reason);
    if (whyNot != nullptr) {
        *whyNot = reason;
    }
    return false;
}

void CLRManifest::WriteForceManifest(const CLRAssetDictionary& assetDict,
                                     const CLRAssetDictionary& forceRemoteAssetDict, CLRAssetDictionary& forceAssetDict)
{
    for (const CLRUpdateObject& record : assetDict) {
        // The record copied is the one from assetDict; forceRemoteAssetDict supplies just the
        // names.
        if (forceRemoteAssetDict.ContainsKey(record.name)) {
            forceAssetDict.Set(record);
        }
    }
}

bool CLRManifest::IsSafeName(std::string_view name)
{
    return CLRManifestLines::IsSafeName(name);
}
