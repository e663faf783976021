/*
 * Turns records of finished files into journal lines, appends them, reads them back into a
 * dictionary and, at the end of a run, replaces the journal by a full local manifest.
 * TempManifestText and ParseTempManifest have to agree on the format: three TAB fields, the state
 * as a number, a line feed after every record. A failed read comes back as an error text in the
 * result, a failed write as false with a reason.
 */
#include "launcher/manifest/CLRTempManifest.h"

#include <optional>

#include "cslib/utility/EnumNames.h"
#include "launcher/manifest/CLRManifestFile.h"
#include "launcher/manifest/CLRManifestLines.h"
#include "launcher/manifest/CLRManifestLog.h"

namespace {

void LogError(const std::string& text)
{
    CLRManifestLog::Error(text);
}

// Answers false so that a caller can log, hand out the reason and fail in a single return
// statement; whyNot may be null.
bool Report(const std::string& text, std::string* whyNot)
{
    LogError(text);
    if (whyNot != nullptr) {
        *whyNot = text;
    }
    return false;
}

}  // namespace

CLRManifestRead CLRTempManifest::ParseTempManifest(const std::string& tempManifestPath)
{
    CLRManifestRead read;
    bool missing = false;
    std::string whyNot;
    const std::optional<std::string> text = CLRManifestFile::ReadAll(tempManifestPath, missing, whyNot);
    if (!text) {
        read.error = "热更新> 下载记录读取失败：" + whyNot;
        LogError(read.error);
        return read;
    }
    std::string error;
    CLRManifestLines::ForEachLine(*text, false, [&](std::string_view line, std::size_t number, bool terminated) {
        const std::string where = tempManifestPath + " 第" + std::to_string(number) + "行";
        // Tested before the fields are counted, because a torn line can still show three of them
        // when just its line feed is missing.
        if (!terminated) {
            CLRManifestLog::Warning("热更新> 下载记录最后一行未写完，已忽略：" + where);
            return true;
        }
        std::string_view fields[CLRManifestLines::MAX_FIELDS];
        if (CLRManifestLines::SplitFields(line, fields) != 3) {
            return true;
        }
        const std::optional<CLRFileState> state = CSLib::Utility::ParseEnum<CLRFileState>(fields[2]);
        if (!state) {
            error = "热更新> 下载记录解析失败：" + where + "的状态不是 CLRFileState：" +
                    CLRManifestLines::Printable(fields[2]);
            // Answering false ends ForEachLine. The error text set above then makes the code after
            // the loop clear the records gathered so far, so a caller gets no part of a journal
            // that has a bad state.
            return false;
        }
        const std::string whyDropped = CLRManifestLines::RejectReason(line, fields[0]);
        if (!whyDropped.empty()) {
            LogError("热更新> 下载记录条目已忽略（" + whyDropped + "）：" + where + " " +
                     CLRManifestLines::Printable(fields[0]));
            return true;
        }
        read.assets.Set(CLRUpdateObject{std::string(fields[0]), std::string(fields[1]), std::string(), 0, *state});
        return true;
    });
    if (!error.empty()) {
        LogError(error);
        read.assets.Clear();
        read.error = std::move(error);
    }
    return read;
}

std::string CLRTempManifest::TempManifestText(std::span<const CLRUpdateObject> lst)
{
    std::string text;
    for (const CLRUpdateObject& record : lst) {
        text += record.name;
        text += '\t';
        text += record.HashOrMD5;
        text += '\t';
        // A record "a.dll" with digest "AB" and state 2 becomes a.dll, TAB, AB, TAB, 2 and a line
        // feed.
        text += std::to_string(static_cast<std::int32_t>(record.fileState));
        text += '\n';
    }
    return text;
}

bool CLRTempManifest::AppendTempManifest(const std::string& tempManifestPath, std::span<const CLRUpdateObject> lst,
                                         std::string* whyNot)
{
    if (lst.empty()) {
        return true;
    }
    std::string reason;
    if (!CLRManifestFile::AppendLines(tempManifestPath, TempManifestText(lst), reason)) {
        return Report("热更新> 下载记录写入失败：" + reason, whyNot);
    }
    return true;
}

bool CLRTempManifest::ClearTempManifest(const std::string& tempManifestPath, const std::string& localManifestPath,
                                        const CLRAssetDictionary& downloadAssetDict, std::string* whyNot)
{
    if (!CLRManifest::WriteManifest(downloadAssetDict, localManifestPath, whyNot)) {
        return false;
    }
    std::string reason;
    // The new manifest is in place by now, so a false from here means that the journal is still on
    // the disk.
    if (!CLRManifestFile::RemoveIfExists(tempManifestPath, reason)) {
        return Report("热更新> 下载记录删除失败：" + reason, whyNot);
    }
    return true;
}
