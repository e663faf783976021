#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/core/ConsoleLog.h"
#include "engine/core/Routine.h"
#include "engine/net/WebRequest.h"
#include "launcher/boot/CLRLog.h"
#include "launcher/download/CLRAssetDownloader.h"
#include "launcher/download/CLRDownloadHandlerFile.h"
#include "launcher/manifest/CLRManifest.h"
#include "launcher/manifest/CLRTempManifest.h"
#include "launcher/manifest/CLRText.h"

namespace {

// Frames between two samples of a transfer's received bytes.
constexpr int kSampleFrames = 10;

}  // namespace

std::int32_t CLRAssetDownloader::DownloadTimeout(std::int64_t size, bool firstAttempt)
{
    const std::int32_t mebibytes = static_cast<std::int32_t>(size) / 1048576;
    return firstAttempt ? std::max(30 * mebibytes, 60) : std::max(50 * mebibytes, 120);
}

std::string CLRAssetDownloader::LocalFilePath(const std::string& name) const
{
    return CombinePath(m_LocalBasePath, name);
}

Engine::Routine CLRAssetDownloader::DoUpdateAsset(CLRUpdateObject record)
{
    if (!CLRManifest::IsSafeName(record.name)) {
        // The readers drop such names; a record built elsewhere never reaches the disk either.
        CLRLog::Error(clrLogType::AA_Other, "热更新> 不安全的文件名: {0}", {record.name});
        EndDownloadJob(record, false, {});
        co_return;
    }
    const std::string url = CombinePath(m_RemoteBasePath, CLRText::EscapePathSegment("version_" + record.version) +
                                                              "/" + CLRText::EscapePath(record.name));
    const std::string savePath = LocalFilePath(record.name);
    // The installed file stays until a verified replacement is renamed over it.
    bool verified = false;
    CLRUpdateObject finished = record;
    for (std::int32_t attempt = 0; attempt < MAX_DOWNLOAD_RETRY; ++attempt) {
        const std::int32_t timeout = DownloadTimeout(record.size, attempt == 0);
        Engine::ConsoleLog::Info("开始下载资源， 大小：{0}， timeout :{1} 秒, url :{2}",
                                 {GetDisplaySizeStr(static_cast<float>(record.size)), timeout, url});
        auto handler = std::make_shared<CLRDownloadHandlerFile>(savePath, 1024);
        auto request = std::make_unique<Engine::WebRequest>(url, timeout, handler);
        request->Send();
        int frames = 0;
        std::int32_t seen = 0;
        while (!request->IsDone()) {
            co_await Engine::NextFrame{};
            const std::int32_t received = handler->Received();
            m_receivedSinceReport += received - seen;
            m_inFlightBytes += received - seen;
            seen = received;
            if (++frames % kSampleFrames == 0) {
                mDownloadedSizeHalfSecond += handler->GetDeltaReceived();
            }
        }
        m_receivedSinceReport += handler->Received() - seen;
        // This attempt's bytes leave the bar's in-flight share; a verified file comes back as its size.
        m_inFlightBytes -= seen;
        // The bytes since the last sample count too, or small files would never show.
        mDownloadedSizeHalfSecond = AddSize(mDownloadedSizeHalfSecond, handler->GetDeltaReceived());
        if (!request->Error().empty()) {
            request->Dispose();
            handler->Discard();
            if (CLRDownloadHandlerFile::IsStorageExhausted(handler->StorageErrno())) {
                // Asking again at once, or on the other line, cannot make room on the disk.
                m_storageFailed = true;
                break;
            }
            continue;
        }
        request->Dispose();
        // The writer finishes the file in the background; other transfers go on meanwhile.
        handler->FinishWriting();
        while (!handler->IsWritten()) {
            co_await Engine::NextFrame{};
        }
        handler->CloseStream();
        const std::string digest = handler->Digest();
        if (digest.empty() || !CLRText::EqualsIgnoreCaseAscii(digest, record.HashOrMD5)) {
            // A wrong body is not fetched again at once: it waits for the user's retry.
            handler->Discard();
            m_storageFailed = m_storageFailed || CLRDownloadHandlerFile::IsStorageExhausted(handler->StorageErrno());
            break;
        }
        // Before the rename, the journal says the name is not to be trusted: killed after the
        // rename but before the batch that records it, the next run fetches it again.
        CLRUpdateObject mark = record;
        mark.fileState = CLRFileState::Delete;
        const std::array<CLRUpdateObject, 1> marks{mark};
        if (!CLRTempManifest::AppendTempManifest(m_TempManifestPath, marks)) {
            handler->Discard();
            break;
        }
        if (!handler->Commit()) {
            break;
        }
        verified = true;
        break;
    }
    finished.fileState = CLRFileState::Update;
    EndDownloadJob(record, verified, std::move(finished));
}

void CLRAssetDownloader::EndDownloadJob(const CLRUpdateObject& record, bool verified, CLRUpdateObject finished)
{
    if (auto at = std::ranges::find(mCurrentLoadingList, record); at != mCurrentLoadingList.end()) {
        mCurrentLoadingList.erase(at);
    }
    if (verified) {
        mDownloadedSize = AddSize(mDownloadedSize, record.size);
        m_DownloadAssetDic.Set(record);
        m_DownloadedAssetList.push_back(record.name);
        mStepLoadingList.push_back(std::move(finished));
    } else if (CLRManifest::IsSafeName(record.name)) {
        mAssetListWaitforRetry.push_back(record);
    }
    // The freed slot is taken in this frame, not at the next scheduler step.
    if (mIsUpdateEnabled && !m_IsPause) {
        StartJobs();
    }
}

Engine::Routine CLRAssetDownloader::DoDeleteLocalAsset(CLRUpdateObject record)
{
    if (CLRManifest::IsSafeName(record.name)) {
        const std::string path = LocalFilePath(record.name);
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error)) {
            CLRUpdateObject deleted = record;
            deleted.fileState = CLRFileState::Delete;
            // Marked before it goes: killed after the removal, the next run must not take the
            // local manifest's word (or the package's older copy) for this name.
            const std::array<CLRUpdateObject, 1> marks{deleted};
            if (!CLRTempManifest::AppendTempManifest(m_TempManifestPath, marks)) {
                CLRLog::Error(clrLogType::AA_Other, "热更新> 删除文件失败: {0} {1}", {path, "journal not writable"});
            } else if (std::filesystem::remove(path, error)) {
                mStepLoadingList.push_back(std::move(deleted));
            } else {
                CLRLog::Error(clrLogType::AA_Other, "热更新> 删除文件失败: {0} {1}", {path, error.message()});
            }
        }
    }
    if (auto at = std::ranges::find(mCurrentDeleteList, record); at != mCurrentDeleteList.end()) {
        mCurrentDeleteList.erase(at);
    }
    co_await Engine::NextFrame{};
}
