#include "launcher/download/CLRAssetDownloader.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "cslib/utility/Format.h"
#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/net/NetworkStatus.h"
#include "launcher/boot/CLRClient.h"
#include "launcher/boot/CLRLog.h"
#include "launcher/boot/CLRPlatformPaths.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/boot/LoadingUI.h"
#include "launcher/download/CLRDownloadHandlerFile.h"
#include "launcher/manifest/CLRTempManifest.h"
#include "launcher/version/CLRUpdateMgr.h"

namespace {

const std::string kInitError = "下载初始化失败，请检查远程下载地址，本地保存地址和清单目录设置";

}  // namespace

CLRAssetDownloader::CLRAssetDownloader() = default;

CLRAssetDownloader::~CLRAssetDownloader()
{
    release();
}

void CLRAssetDownloader::init(const std::string& remoteBasePath, const std::string& localBasePath,
                              const std::string& localManifestPath, const std::string& localTempManifestPath,
                              const std::string& version, const std::string& remoteManifestName, CLRAssetType asset)
{
    m_RemoteBasePath = remoteBasePath;
    m_LocalBasePath = localBasePath;
    for (char& each : m_LocalBasePath) {
        if (each == '/') {
            each = static_cast<char>(std::filesystem::path::preferred_separator);
        }
    }
    m_LocalManifestPath = localManifestPath;
    m_TempManifestPath = localTempManifestPath;
    m_VersionStr = version;
    m_RemoteManifestName = remoteManifestName;
    mAssetType = asset;
}

void CLRAssetDownloader::PreviewDownloadSize(PreviewDownloadSizeCallback onPreviewSize, DowloadFail onFail)
{
    ClearData();
    m_JustGetSize = true;
    mOnPreviewDownloadSize = std::move(onPreviewSize);
    mOnDowloadFail = std::move(onFail);
    if (m_RemoteBasePath.empty() || m_LocalBasePath.empty() || m_LocalManifestPath.empty() ||
        m_TempManifestPath.empty()) {
        CLRLog::Error(clrLogType::AA_Other, kInitError);
        mOnDowloadFail();
        return;
    }
    if (!StartOnHost(ParseLocalManifest())) {
        FailRun();
    }
}

void CLRAssetDownloader::Start(DowloadFinish onFinish, DowloadProgress onProgress, DowloadCancel onCancel,
                               DowloadFail onFail)
{
    if (!m_AlreadyGetSize) {
        ClearData();
    }
    m_JustGetSize = false;
    mOnDowloadSuccess = std::move(onFinish);
    mOnDowloadProgress = std::move(onProgress);
    mOnDowloadCancel = std::move(onCancel);
    mOnDowloadFail = std::move(onFail);
    mDownloadedSizeHalfSecond = 0;
    if (m_RemoteBasePath.empty() || m_LocalBasePath.empty() || m_LocalManifestPath.empty() ||
        m_TempManifestPath.empty()) {
        CLRLog::Error(clrLogType::AA_Other, kInitError);
        return;
    }
    if (m_AlreadyGetSize) {
        StartUpdate();
        return;
    }
    if (!StartOnHost(ParseLocalManifest())) {
        FailRun();
    }
}

void CLRAssetDownloader::Cancel()
{
    mOnDowloadCancel();
    release();
}

void CLRAssetDownloader::release()
{
    // A scheduler left running over the emptied lists would "complete" at its next step and
    // record an empty installation.
    mIsUpdateEnabled = false;
    EndRoutines();
    ClearData();
    mOnDowloadSuccess = nullptr;
    mOnDowloadFail = nullptr;
    mOnDowloadCancel = nullptr;
    mOnDowloadProgress = nullptr;
    mOnPreviewDownloadSize = nullptr;
}

void CLRAssetDownloader::EndRoutines()
{
    // The routines of this run observe the old life and end at their next step; their requests
    // and part files go with them.
    m_runLife.Renew();
}

void CLRAssetDownloader::ClearData()
{
    mLocalAssetDic.Clear();
    mLocalTempAssetDic.Clear();
    mAssetListToAdd.clear();
    mAssetListToUpd.clear();
    mAssetListToDel.clear();
    mAssetListToRetry.clear();
    mAssetListWaitforRetry.clear();
    mCurrentLoadingList.clear();
    mCurrentDeleteList.clear();
    mStepLoadingList.clear();
    mStepLoadingListCopy.clear();
    m_DownloadAssetDic.Clear();
    m_RemoteAssetDic.Clear();
    m_DownloadedAssetList.clear();
    m_LocalStateUnknown = false;
    m_RemoteManifestMalformed = false;
}

bool CLRAssetDownloader::StartOnHost(Engine::Routine routine)
{
    CLRClient* host = CLRClient::Instance();
    if (host == nullptr) {
        CLRLog::Error(clrLogType::AA_Other, "热更新> 没有 CLRClient，无法运行下载");
        return false;
    }
    host->StartRoutine(m_runLife, std::move(routine));
    return true;
}

std::string CLRAssetDownloader::GetDisplaySizeStr(float size)
{
    if (size > 1048576.0f) {
        return CSLib::Utility::Format("{0:f1}MB", size / 1048576.0f);
    }
    return CSLib::Utility::Format("{0:f1}KB", size / 1024.0f);
}

std::string CLRAssetDownloader::CombinePath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) {
        return name;
    }
    if (folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

const std::string& CLRAssetDownloader::AssetPackDir()
{
    if (!assetPackDir) {
        assetPackDir = CLRPlatformPaths::AssetPackDir();
    }
    return *assetPackDir;
}

std::string CLRAssetDownloader::PersistentFilePath(const CLRUpdateObject& record) const
{
    return CombinePath(m_LocalBasePath, isCLR ? record.name : record.HashOrMD5 + ".dat");
}

bool CLRAssetDownloader::PersistentFileExists(const CLRUpdateObject& record) const
{
    std::error_code ignored;
    return std::filesystem::is_regular_file(PersistentFilePath(record), ignored);
}

std::int64_t CLRAssetDownloader::PersistentFileSize(const CLRUpdateObject& record) const
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(PersistentFilePath(record), error);
    return error ? 0 : static_cast<std::int64_t>(size);
}

void CLRAssetDownloader::StartUpdate()
{
    m_needCheckWifiSwitch = Engine::NetworkStatus::IsLocalAreaNetwork();
    mIsUpdateEnabled = true;
    // Only the bytes this run fetches: files already present would fill part of the bar before
    // anything moved, and the bar would jump at the end.
    mTotalDownloadSize = m_sizeToDownload;
    UpdateProgress();
}

void CLRAssetDownloader::OnUpdate()
{
    if (!mIsUpdateEnabled || m_IsPause) {
        return;
    }
    mUpdateTime += Engine::Time::DeltaTime();
    if (mUpdateTime >= UPDATE_PROGREE_DURATION) {
        CheckNetwork();
        // A real rate: the bytes of this interval over its length.
        m_downloadSpeed = static_cast<std::int64_t>(static_cast<double>(m_receivedSinceReport) / mUpdateTime);
        m_receivedSinceReport = 0;
        mUpdateTime = 0.0f;
        UpdateProgress();
        if (!mIsUpdateEnabled || m_IsPause) {
            return;
        }
    }
    if (mStepLoadingList.size() >= static_cast<std::size_t>(UPDATE_MANIFEST_FREQUENCY)) {
        mStepLoadingListCopy = std::move(mStepLoadingList);
        mStepLoadingList.clear();
        // A failed append costs at worst a refetch of these files; the run goes on.
        CLRTempManifest::AppendTempManifest(m_TempManifestPath, mStepLoadingListCopy);
        mStepLoadingListCopy.clear();
    }
    StartJobs();
    if (!mAssetListWaitforRetry.empty()) {
        OnDownloadFileFailed();
    }
    if (mAssetListToUpd.empty() && mAssetListToAdd.empty() && mAssetListToDel.empty() && mAssetListToRetry.empty() &&
        mCurrentLoadingList.empty() && mAssetListWaitforRetry.empty()) {
        mIsUpdateEnabled = false;
        // The last files may have been verified after the last report: the bar ends full.
        UpdateProgress();
        OnDownloadComplete();
    }
}

void CLRAssetDownloader::StartJobs()
{
    if (!mAssetListToDel.empty()) {
        while (mCurrentDeleteList.size() < static_cast<std::size_t>(MAX_DELETE_COUNT) && !mAssetListToDel.empty()) {
            CLRUpdateObject record = std::move(mAssetListToDel.front());
            mAssetListToDel.pop_front();
            mCurrentDeleteList.push_back(record);
            StartOnHost(DoDeleteLocalAsset(std::move(record)));
        }
        return;
    }
    std::deque<CLRUpdateObject>* queue = !mAssetListToRetry.empty() ? &mAssetListToRetry
                                         : !mAssetListToAdd.empty() ? &mAssetListToAdd
                                                                    : &mAssetListToUpd;
    while (mCurrentLoadingList.size() < static_cast<std::size_t>(MAX_DOWNLOAD_COUNT) && !queue->empty()) {
        CLRUpdateObject record = std::move(queue->front());
        queue->pop_front();
        mCurrentLoadingList.push_back(record);
        if (!StartOnHost(DoUpdateAsset(record))) {
            mCurrentLoadingList.pop_back();
            mAssetListWaitforRetry.push_back(std::move(record));
            return;
        }
    }
}

void CLRAssetDownloader::UpdateProgress()
{
    if (!mOnDowloadProgress) {
        return;
    }
    if (mDownloadedSizeHalfSecond > mTotalDownloadSize) {
        mDownloadedSizeHalfSecond = mTotalDownloadSize;
    }
    const double share =
        mTotalDownloadSize == 0
            ? 1.0
            : static_cast<double>(AddSize(mDownloadedSize, std::max<std::int64_t>(m_inFlightBytes, 0))) /
                  static_cast<double>(mTotalDownloadSize);
    m_reportedFraction = std::max(m_reportedFraction, static_cast<float>(std::min(share, 1.0)));
    const float progress = m_reportedFraction;
    mOnDowloadProgress(progress, mDownloadedSizeHalfSecond, mTotalDownloadSize,
                       showDownloadSpeed ? m_downloadSpeed : -1);
}

void CLRAssetDownloader::OnDownloadComplete()
{
    // The files were renamed in without a flush each (a kill needs none, and one per file would
    // cost more than the transfer of a small file); before the manifest names them, everything
    // written goes to the disk at once.
    CLRDownloadHandlerFile::SyncFileSystem(m_LocalBasePath);
    std::string whyNot;
    if (!CLRTempManifest::ClearTempManifest(m_TempManifestPath, m_LocalManifestPath, m_DownloadAssetDic, &whyNot)) {
        // The files are in place but the manifest naming them is not; the journal kept by the
        // failed write lets the next run finish the job. This run did not succeed.
        CLRLog::Error(clrLogType::AA_Other, "热更新> 本地清单写入失败: {0}", {whyNot});
        mOnDowloadFail();
        return;
    }
    mOnDowloadSuccess();
}

void CLRAssetDownloader::CheckNetwork()
{
    switch (Engine::NetworkStatus::Current()) {
    case Engine::Reachability::None:
        m_IsPause = true;
        ShowDialog(CLRUpdateString::APP_DOWNLOAD_NO_NETWORK, CLRUpdateString::APP_DOWNLOAD_BTN_CONTINUE,
                   CLRUpdateString::APP_DOWNLOAD_BTN_CANCEL, &CLRAssetDownloader::ContinueDownlaodNoNet);
        break;
    case Engine::Reachability::CarrierData:
        if (m_needCheckWifiSwitch) {
            testWifi();
        }
        break;
    case Engine::Reachability::LocalAreaNetwork:
        break;
    }
}

void CLRAssetDownloader::testWifi()
{
    if (!m_needCheckWifiSwitch) {
        return;
    }
    m_IsPause = true;
    ShowDialog(CLRUpdateString::APP_DOWNLOAD_DATA_NETWORK, CLRUpdateString::APP_DOWNLOAD_BTN_CONTINUE,
               CLRUpdateString::APP_DOWNLOAD_BTN_CANCEL, &CLRAssetDownloader::ContinueDownlaod4G);
}

void CLRAssetDownloader::ShowDialog(const std::string& msg, const std::string& okBtn, const std::string& cancelBtn,
                                    void (CLRAssetDownloader::*onOk)())
{
    LoadingUI* screen = LoadingUI::Instance();
    if (screen == nullptr) {
        // Nobody can answer: the run waits, as it would for a question left open.
        CLRLog::Error(clrLogType::AA_Other, "热更新> 没有加载界面，无法显示对话框: {0}", {msg});
        return;
    }
    // The answers reach this downloader only while its run lives.
    CSLib::Utility::Action<> ok = Engine::Guard(m_runLife, CSLib::Utility::Action<>(this, onOk));
    // Quitting needs no downloader, so this answer is safe even after it is gone.
    CSLib::Utility::Action<> cancel(this, [] { CancelUpdateAsset(); });
    screen->ShowConfirmDialog(cancel, ok, msg, alertTitle, okBtn, cancelBtn, false);
}

void CLRAssetDownloader::ContinueDownlaodNoNet()
{
    m_IsPause = false;
}

void CLRAssetDownloader::ContinueDownlaod4G()
{
    m_IsPause = false;
    m_needCheckWifiSwitch = false;
}

void CLRAssetDownloader::CancelUpdateAsset()
{
    Engine::Application::Quit();
}

void CLRAssetDownloader::OnDownloadFileFailed()
{
    if (m_isShowRetry || !m_ShowComfirm) {
        return;
    }
    m_IsPause = true;
    m_isShowRetry = true;
    if (m_storageFailed) {
        // The disk, not the line, refused the file: the user is asked to make room (the text
        // says to clean up and retry), and the line stays.
        m_storageFailed = false;
        const std::int64_t missing = std::max<std::int64_t>(mTotalDownloadSize - mDownloadedSize, 0);
        CLRLog::Error(clrLogType::AA_Other, "热更新> 设备存储空间不足或不可写: {0}", {m_LocalBasePath});
        ShowDialog(CSLib::Utility::Format(CLRUpdateString::APP_NO_ENOUGH_SPACE,
                                          GetDisplaySizeStr(static_cast<float>(missing))),
                   CLRUpdateString::APP_DOWNLOAD_BTN_RETRY, CLRUpdateString::APP_DOWNLOAD_BTN_QUIT,
                   &CLRAssetDownloader::RetryDownload);
        return;
    }
    ChangeCDN();
    ShowDialog(CLRUpdateString::APP_DOWNLOAD_RETRY, CLRUpdateString::APP_DOWNLOAD_BTN_RETRY,
               CLRUpdateString::APP_DOWNLOAD_BTN_QUIT, &CLRAssetDownloader::RetryDownload);
}

void CLRAssetDownloader::RetryDownload()
{
    m_IsPause = false;
    m_isShowRetry = false;
    for (CLRUpdateObject& record : mAssetListWaitforRetry) {
        mAssetListToRetry.push_back(std::move(record));
    }
    mAssetListWaitforRetry.clear();
}

void CLRAssetDownloader::ChangeCDN()
{
    CLRUpdateMgr::ChangeCDN();
    m_RemoteBasePath = CLRUpdateMgr::GetRemoteRoot() + "/Kodex/";
}
