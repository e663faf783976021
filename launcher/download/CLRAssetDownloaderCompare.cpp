/*
 * Works out what a run must fetch, keep and delete by comparing the remote manifest with the local
 * manifest, the journal and the files on disk. Control runs from ParseLocalManifest, which fills
 * the local records, through the awaited remote routines into CheckUpdate, which sorts remote
 * records into the add, update and already-present collections. CalculateUpdSize then totals them,
 * and the run goes on to a size preview, StartUpdate or OnDownloadComplete. The local records must
 * be read first, because the comparison takes an empty dictionary to mean that nothing is
 * installed. A remote manifest that cannot be fetched or parsed leads to FailRun instead.
 */
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "cslib/security/CMd5.h"
#include "cslib/utility/DateTime.h"
#include "cslib/utility/Format.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Routine.h"
#include "engine/net/MemoryDownloadHandler.h"
#include "engine/net/WebRequest.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRLog.h"
#include "launcher/boot/CLRUtil.h"
#include "launcher/download/CLRAssetDownloader.h"
#include "launcher/manifest/CLRManifest.h"
#include "launcher/manifest/CLRTempManifest.h"
#include "launcher/manifest/CLRText.h"
#include "launcher/version/CLRRecovery.h"

namespace {

bool IsFetched(CLRFileState state)
{
    return state == CLRFileState::Update || state == CLRFileState::Add;
}

// The names of the first package: the built-in text "FirstPackage", one name per line.
std::unordered_set<std::string> FirstPackageNames()
{
    std::unordered_set<std::string> names;
    const std::optional<std::string> text = CLRUtil::LoadString("FirstPackage");
    if (!text) {
        return names;
    }
    std::string_view rest = *text;
    // The last line needs no newline: find then gives npos, substr takes the whole rest, and the
    // loop ends after storing it. "a\r\nb" yields "a" and "b", since trailing carriage returns are
    // cut before the name is stored.
    while (true) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        while (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        names.emplace(line);
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return names;
}

// A manifest body is refused while it arrives once it passes the limit (a failed attempt).
std::shared_ptr<Engine::DownloadHandler> CappedBody(const std::string& url)
{
    // The limit itself is enforced by the base class; this subclass only adds the log line with
    // the URL when a chunk is refused.
    class Capped : public Engine::MemoryDownloadHandler {
    public:
        explicit Capped(std::string url)
            : Engine::MemoryDownloadHandler(CLRAssetDownloader::MAX_REMOTE_MANIFEST_BYTES), m_url(std::move(url))
        {
        }
        bool ReceiveData(std::span<const std::uint8_t> data) override
        {
            if (Engine::MemoryDownloadHandler::ReceiveData(data)) {
                return true;
            }
            CLRLog::Error(clrLogType::AA_Other, "Kodex > 远程资源清单超过 {0} 字节，已中止下载， path: {1}",
                          {static_cast<std::int64_t>(CLRAssetDownloader::MAX_REMOTE_MANIFEST_BYTES), m_url});
            return false;
        }

    private:
        std::string m_url;
    };
    return std::make_shared<Capped>(url);
}

}  // namespace

// Saturates instead of wrapping, so a manifest with huge sizes cannot turn a total negative.
// Addition overflows only when both operands have the same sign, so the sign of size alone tells
// which end was passed: the maximum minus 5, plus 10, gives the maximum.
std::int64_t CLRAssetDownloader::AddSize(std::int64_t total, std::int64_t size)
{
    std::int64_t sum = 0;
    if (__builtin_add_overflow(total, size, &sum)) {
        return size > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

void CLRAssetDownloader::FailRun()
{
    mOnDowloadFail();
}

// Either unreadable file, manifest or journal, sets m_LocalStateUnknown, which makes CheckUpdate
// judge by digests alone. Whatever was read from the other one stays loaded and still serves the
// deletion pass.
Engine::Routine CLRAssetDownloader::ParseLocalManifest()
{
    // An unreadable local file would fail every run alike: it is set aside and the run goes on
    // from what a fresh installation holds, with every file in P verified by its digest.
    CLRManifestRead local = CLRManifest::ParseManifest(m_LocalManifestPath);
    if (local.Ok()) {
        mLocalAssetDic = std::move(local.assets);
    } else {
        CLRRecovery::SetAside(m_LocalManifestPath, "本地资源清单");
        m_LocalStateUnknown = true;
    }
    CLRManifestRead journal = CLRTempManifest::ParseTempManifest(m_TempManifestPath);
    if (journal.Ok()) {
        mLocalTempAssetDic = std::move(journal.assets);
    } else {
        CLRRecovery::SetAside(m_TempManifestPath, "下载记录");
        m_LocalStateUnknown = true;
    }
    if (mAssetType == CLRAssetType::audio && m_ShowComfirm) {
        CLRManifestRead force = CLRManifest::ParseManifest(CLRConsts::PersistAudioForceManifestPath());
        if (force.Ok()) {
            mForceAssetDic = std::move(force.assets);
        } else {
            // m_LocalStateUnknown stays as it is here: CheckUpdate does not consult the force
            // manifest, so losing it casts no doubt on the installed files.
            CLRRecovery::SetAside(CLRConsts::PersistAudioForceManifestPath(), "强制资源清单");
        }
        co_await ParseRemoteForceManifest();
    }
    co_await ParseRemoteManifest();
}

Engine::Routine CLRAssetDownloader::ParseRemoteForceManifest()
{
    const std::string version = CLRText::EscapePathSegment(m_VersionStr);
    const std::string url = CombinePath(
        m_RemoteBasePath, "version_" + version + "/" + CLRConsts::ForceAudioManifestName() + "?v=" + version);
    // Cleared before the first attempt, so a failed fetch leaves an empty dictionary rather than
    // the entries of an earlier run.
    m_ForceRemoteAssetDic.Clear();
    for (std::int32_t attempt = 0; attempt < CLRConsts::MAX_DOWNLOAD_RETRY; ++attempt) {
        Engine::WebRequest request(url, CLRConsts::APP_DOWNLOAD_REQUEST_TIMEOUT, CappedBody(url));
        co_await request.Send();
        if (request.Error().empty()) {
            CLRManifestRead force = CLRManifest::ParseManifestText(request.Text(), url);
            if (force.Ok()) {
                m_ForceRemoteAssetDic = std::move(force.assets);
                co_return;
            }
            // A malformed copy does not improve by asking again.
            break;
        }
        CLRLog::Error(clrLogType::AA_Other, "Kodex > all未找到远程更新清单， path: " + url);
    }
    CLRLog::Error(clrLogType::AA_Other, "Kodex > all下载远程资源清单失败");
    FailRun();
}

// Only transport errors are retried. A body that arrives but does not parse ends the run at once,
// and a good one is compared right here, before the routine returns.
Engine::Routine CLRAssetDownloader::ParseRemoteManifest()
{
    // The time stamp makes the query differ from run to run, so that a cache keyed by URL does not
    // answer with an old manifest. It is taken once, hence all attempts of a run ask for the same
    // URL.
    const std::string url = CombinePath(
        m_RemoteBasePath,
        CSLib::Utility::Format("version_{0}/{1}?v={2}", {CLRText::EscapePathSegment(m_VersionStr), m_RemoteManifestName,
                                                         CSLib::Utility::DateTime::Now().ToString("yyyyMMddHHmmss")}));
    for (std::int32_t attempt = 0; attempt < MAX_DOWNLOAD_RETRY; ++attempt) {
        Engine::WebRequest request(url, APP_DOWNLOAD_REQUEST_TIMEOUT, CappedBody(url));
        co_await request.Send();
        if (request.Error().empty()) {
            CLRManifestRead remote = CLRManifest::ParseManifestText(request.Text(), url);
            request.Dispose();
            if (!remote.Ok()) {
                // Set before FailRun, so that the failure callback can already tell a malformed
                // manifest from an unreachable one.
                m_RemoteManifestMalformed = true;
                FailRun();
                co_return;
            }
            m_RemoteAssetDic = std::move(remote.assets);
            CheckUpdate();
            co_return;
        }
        CLRLog::Error(clrLogType::AA_Other, "Kodex > 未找到远程更新清单， path: " + url);
    }
    CLRLog::Error(clrLogType::AA_Other, "Kodex > 下载远程资源清单失败");
    FailRun();
}

// Tests presence and length only, not content. A directory, a missing file or a failed query
// counts as not on disk.
bool CLRAssetDownloader::IsOnDisk(const std::string& name, std::int64_t size) const
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(LocalFilePath(name), error);
    if (error || !std::filesystem::is_regular_file(status)) {
        return false;
    }
    const std::uintmax_t length = std::filesystem::file_size(LocalFilePath(name), error);
    return !error && static_cast<std::int64_t>(length) == size;
}

bool CLRAssetDownloader::VerifiedOnDisk(const CLRUpdateObject& record) const
{
    // The cheap size test comes first: && skips the digest, which reads the whole file, when the
    // length is already wrong.
    return IsOnDisk(record.name, record.size) &&
           CLRText::EqualsIgnoreCaseAscii(CSLib::Security::CMd5::EncodeFile(LocalFilePath(record.name)),
                                          record.HashOrMD5);
}

bool CLRAssetDownloader::HasFile(const std::string& name) const
{
    std::error_code error;
    return std::filesystem::is_regular_file(LocalFilePath(name), error);
}

// A missing file agrees as well, so the local manifest's word is enough for a name with nothing at
// its path. Only something that is there and differs in size or kind contradicts it.
bool CLRAssetDownloader::LocalCopyAgrees(const std::string& name, std::int64_t size) const
{
    std::error_code error;
    // symlink_status does not follow links: a dangling link counts as present and then fails
    // IsOnDisk, instead of passing as missing.
    const std::filesystem::file_status status = std::filesystem::symlink_status(LocalFilePath(name), error);
    // The type is tested before the error code, because a missing path may set the code too and
    // would otherwise be taken for a failure.
    if (status.type() == std::filesystem::file_type::not_found) {
        return true;
    }
    return !error && IsOnDisk(name, size);
}

// Evidence is asked in a fixed order: the digest when local state is unknown, then the journal,
// then the local manifest. The first that applies decides and continues, so a name lands in one
// collection at most. Records placed in m_DownloadAssetDic count as present and are not fetched.
void CLRAssetDownloader::CheckUpdate()
{
    std::unordered_set<std::string> firstPackage;
    if (m_CheckFirstPackage && CLRConsts::downloadWhilePlay) {
        firstPackage = FirstPackageNames();
    }
    // An empty name set turns the filter off; otherwise a missing "FirstPackage" text would skip
    // every remote file.
    const bool filter = !isCLR && m_CheckFirstPackage && !firstPackage.empty();
    Engine::ConsoleLog::Info("CLR首包检测: {0} 首包文件数量： {1}",
                             {filter ? "True" : "False", static_cast<std::int64_t>(firstPackage.size())});

    for (const CLRUpdateObject& remote : m_RemoteAssetDic) {
        // A skipped name is neither fetched nor counted as present, yet it remains in
        // m_RemoteAssetDic, so the deletion pass below does not remove its file.
        if (filter && !firstPackage.contains(remote.name)) {
            continue;
        }
        if (m_LocalStateUnknown) {
            // Nothing vouches for P: only a file that proves itself by its digest is kept.
            if (VerifiedOnDisk(remote)) {
                m_DownloadAssetDic.Set(remote);
            } else {
                (HasFile(remote.name) ? mAssetListToUpd : mAssetListToAdd).push_back(remote);
            }
            continue;
        }
        // A journal line describes the disk better than the local manifest: it was written by
        // the run that changed the file.
        // Only the states a run writes count; any other (0 or a number no member has) claims nothing.
        if (const CLRUpdateObject* journal = mLocalTempAssetDic.Find(remote.name);
            journal != nullptr && (journal->fileState == CLRFileState::Delete || IsFetched(journal->fileState))) {
            // A Delete mark also precedes each rename of a fetched file, so the name is fetched
            // again even if a file is there.
            if (journal->fileState == CLRFileState::Delete) {
                mAssetListToAdd.push_back(remote);
            } else if (CLRText::EqualsIgnoreCaseAscii(journal->HashOrMD5, remote.HashOrMD5) &&
                       IsOnDisk(remote.name, remote.size)) {
                // The journal must match in both digest and size. With a remote size of 100 and
                // equal digests, a file of 100 bytes is kept, while one cut to 60 goes to the
                // update list.
                m_DownloadAssetDic.Set(remote);
            } else {
                mAssetListToUpd.push_back(remote);
            }
            continue;
        }
        if (const CLRUpdateObject* local = mLocalAssetDic.Find(remote.name)) {
            // Once the digests agree, the file is held against the size the local manifest
            // recorded. The content is not hashed here, which keeps the ordinary start quick.
            if (CLRText::EqualsIgnoreCaseAscii(local->HashOrMD5, remote.HashOrMD5) &&
                LocalCopyAgrees(remote.name, local->size)) {
                m_DownloadAssetDic.Set(remote);
            } else {
                mAssetListToUpd.push_back(remote);
            }
            continue;
        }
        mAssetListToAdd.push_back(remote);
    }

    // Deletion candidates are names the local manifest holds and the remote one lacks. A journal
    // mark whose file is gone means the removal is already done.
    if (m_ShowComfirm) {
        for (const CLRUpdateObject& local : mLocalAssetDic) {
            // A mark without the removal (killed in between) left the file: it still goes.
            const CLRUpdateObject* journal = mLocalTempAssetDic.Find(local.name);
            if (journal != nullptr && journal->fileState == CLRFileState::Delete && !HasFile(local.name)) {
                continue;
            }
            if (m_RemoteAssetDic.ContainsKey(local.name)) {
                continue;
            }
            mAssetListToDel.push_back(local);
        }
    }

    // A preview reports the size and starts nothing; the lists stay filled.
    if (m_JustGetSize) {
        mOnPreviewDownloadSize(CalculateUpdSize());
    } else {
        ShowUpdateAlertDialog();
    }
}

// More than a sum: it also queues leftover journal files for deletion and sets the totals. Each
// call appends those leftovers anew, so it belongs once after each comparison.
std::int64_t CLRAssetDownloader::CalculateUpdSize()
{
    std::int64_t size = 0;
    for (const CLRUpdateObject& record : mAssetListToAdd) {
        size = AddSize(size, record.size);
    }
    for (const CLRUpdateObject& record : mAssetListToUpd) {
        size = AddSize(size, record.size);
    }
    // Files an interrupted run fetched for a version that no longer lists them (also one renamed
    // in after its mark, before its batch). Only in foreground mode, which alone deletes; a name
    // the local manifest holds is already queued.
    if (m_ShowComfirm) {
        for (const CLRUpdateObject& journal : mLocalTempAssetDic) {
            // A Delete mark alone is ambiguous: the file may have been removed, or renamed into
            // place just after the mark. Its presence on disk decides.
            const bool fetched =
                IsFetched(journal.fileState) || (journal.fileState == CLRFileState::Delete && HasFile(journal.name));
            if (fetched && !m_RemoteAssetDic.ContainsKey(journal.name) && !mLocalAssetDic.ContainsKey(journal.name)) {
                mAssetListToDel.push_back(journal);
            }
        }
    }
    std::int64_t present = 0;
    for (const CLRUpdateObject& record : m_DownloadAssetDic) {
        present = AddSize(present, record.size);
    }
    // With 300 bytes present, 50 to add and 20 to update, the size to download is 70 and the total
    // 370.
    m_totalUpSize = AddSize(present, size);
    m_sizeToDownload = size;
    return size;
}

void CLRAssetDownloader::ShowUpdateAlertDialog()
{
    // Must run before the test below, since it may add entries to mAssetListToDel. Deletions
    // alone, with 0 bytes to fetch, still start an update.
    const std::int64_t size = CalculateUpdSize();
    if (size != 0 || !mAssetListToDel.empty()) {
        StartUpdate();
        return;
    }
    OnDownloadComplete();
}
