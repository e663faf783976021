#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cslib/utility/Action.h"
#include "cslib/utility/Callback.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Routine.h"
#include "launcher/download/CLRAssetType.h"
#include "launcher/manifest/CLRAssetDictionary.h"

// Brings one content kind from its installed state to the state the server describes: reads
// the local manifest and the journal of an interrupted run, fetches the remote manifest,
// compares the three, deletes stale files and downloads new and changed ones (at most five at a
// time, each verified by its MD5), journals finished files in batches, and rewrites the local
// manifest at the end. Routines run on CLRClient::Instance(); the owner calls OnUpdate every
// frame.
//
//   downloader.isCLR = true;
//   downloader.init(root + "/Kodex/", cacheDir, CLRConsts::PersistKodexManifestPath(),
//                   CLRConsts::TempKodexManifestPath(), remoteVersion, CLRConsts::DefaultManifestName(),
//                   CLRAssetType::ab);
//   downloader.PreviewDownloadSize(onSize, onFail);
class CLRAssetDownloader {
public:
    using DowloadFinish = CSLib::Utility::Action<>;
    using DowloadFail = CSLib::Utility::Action<>;
    using DowloadCancel = CSLib::Utility::Action<>;
    // Four arguments: the core library's Callback (its Action stops at three).
    using DowloadProgress = CSLib::Utility::Callback<float, std::int64_t, std::int64_t, std::int64_t>;
    using PreviewDownloadSizeCallback = CSLib::Utility::Action<std::int64_t>;

    static constexpr std::int32_t MAX_DOWNLOAD_COUNT = 5;
    static constexpr std::int32_t MAX_DELETE_COUNT = 10;
    static constexpr std::int32_t UPDATE_MANIFEST_FREQUENCY = 20;
    static constexpr float UPDATE_PROGREE_DURATION = 0.1f;
    static constexpr float AUTO_DOWNLOAD_THRESHOLD = 10485760.0f;
    // A remote manifest (or force manifest) longer than this is refused while it arrives: about
    // 300,000 records, far beyond any content kind's file count.
    static constexpr std::size_t MAX_REMOTE_MANIFEST_BYTES = std::size_t{32} << 20;

    std::int32_t MAX_DOWNLOAD_RETRY = 3;
    std::int32_t APP_DOWNLOAD_REQUEST_TIMEOUT = 15;
    std::string alertTitle;
    bool showDownloadSpeed = false;
    bool isCLR = false;

    CLRAssetDownloader();
    // The owner's tear-down (release): clears the data and drops the callbacks without invoking
    // them; routines still running end at their next step.
    ~CLRAssetDownloader();
    CLRAssetDownloader(const CLRAssetDownloader&) = delete;
    CLRAssetDownloader& operator=(const CLRAssetDownloader&) = delete;

    void init(const std::string& remoteBasePath, const std::string& localBasePath, const std::string& localManifestPath,
              const std::string& localTempManifestPath, const std::string& version,
              const std::string& remoteManifestName, CLRAssetType asset);
    void PreviewDownloadSize(PreviewDownloadSizeCallback onPreviewSize, DowloadFail onFail);
    void Start(DowloadFinish onFinish, DowloadProgress onProgress, DowloadCancel onCancel, DowloadFail onFail);
    void OnUpdate();
    void Cancel();
    void release();
    void ClearData();
    void CheckNetwork();
    void testWifi();

    static std::string GetDisplaySizeStr(float size);
    template <typename T>
    static std::vector<T> CloneList(const std::vector<T>* list)
    {
        return list == nullptr ? std::vector<T>{} : *list;
    }

    std::int64_t TotalUpSize() const { return m_totalUpSize; }
    const std::string& RemoteBasePath() const { return m_RemoteBasePath; }
    void SetRemoteBasePath(std::string path) { m_RemoteBasePath = std::move(path); }
    const std::string& LocalManifestPath() const { return m_LocalManifestPath; }
    const std::string& TempManifestPath() const { return m_TempManifestPath; }
    bool ShowComfirm() const { return m_ShowComfirm; }
    void SetShowComfirm(bool value) { m_ShowComfirm = value; }
    bool CheckFirstPackage() const { return m_CheckFirstPackage; }
    void SetCheckFirstPackage(bool value) { m_CheckFirstPackage = value; }
    const std::string& LocalBasePath() const { return m_LocalBasePath; }
    const CLRAssetDictionary& RemoteAssetDic() const { return m_RemoteAssetDic; }
    const CLRAssetDictionary& DownloadAssetDic() const { return m_DownloadAssetDic; }
    const std::string& VersionStr() const { return m_VersionStr; }
    bool IsPause() const { return m_IsPause; }
    void SetIsPause(bool value) { m_IsPause = value; }
    bool JustGetSize() const { return m_JustGetSize; }
    // The run failed because the server's manifest did not read (not for want of a connection).
    bool RemoteManifestMalformed() const { return m_RemoteManifestMalformed; }
    bool AlreadyGetSize() const { return m_AlreadyGetSize; }
    void SetAlreadyGetSize(bool value) { m_AlreadyGetSize = value; }
    const std::string& RemoteManifestName() const { return m_RemoteManifestName; }
    const std::vector<std::string>& DownloadedAssetList() const { return m_DownloadedAssetList; }
    bool NeedCheckWifiSwitch() const { return m_needCheckWifiSwitch; }
    void SetNeedCheckWifiSwitch(bool value) { m_needCheckWifiSwitch = value; }
    const std::string& AssetPackDir();

    std::string PersistentFilePath(const CLRUpdateObject& record) const;
    bool PersistentFileExists(const CLRUpdateObject& record) const;
    std::int64_t PersistentFileSize(const CLRUpdateObject& record) const;

    // Jobs in flight (observable by tests and the player's status line).
    std::size_t DownloadsInFlight() const { return mCurrentLoadingList.size(); }
    std::size_t DeletesInFlight() const { return mCurrentDeleteList.size(); }
    // Deletions the comparison queued: a version that only removes files has nothing to
    // download and still work to do.
    std::size_t QueuedDeletions() const { return mAssetListToDel.size(); }

private:
    // Implementation members are the implementer's; the lists below are the documented state.
    CLRAssetType mAssetType = CLRAssetType::audio;
    std::string m_RemoteBasePath;
    std::string m_LocalBasePath;
    std::string m_LocalManifestPath;
    std::string m_TempManifestPath;
    std::string m_VersionStr;
    std::string m_RemoteManifestName;
    std::optional<std::string> assetPackDir;

    CLRAssetDictionary mLocalAssetDic;
    CLRAssetDictionary mLocalTempAssetDic;
    CLRAssetDictionary m_RemoteAssetDic;
    CLRAssetDictionary mForceAssetDic;
    CLRAssetDictionary m_ForceRemoteAssetDic;
    CLRAssetDictionary m_DownloadAssetDic;

    std::deque<CLRUpdateObject> mAssetListToAdd;
    std::deque<CLRUpdateObject> mAssetListToUpd;
    std::deque<CLRUpdateObject> mAssetListToDel;
    std::deque<CLRUpdateObject> mAssetListToRetry;
    std::deque<CLRUpdateObject> mAssetListWaitforRetry;
    std::vector<CLRUpdateObject> mCurrentLoadingList;
    std::vector<CLRUpdateObject> mCurrentDeleteList;
    std::vector<CLRUpdateObject> mStepLoadingList;
    std::vector<CLRUpdateObject> mStepLoadingListCopy;
    std::vector<std::string> m_DownloadedAssetList;

    std::int64_t mTotalDownloadSize = 0;
    std::int64_t mDownloadedSize = 0;
    std::int64_t mDownloadedSizeHalfSecond = 0;
    std::int64_t m_totalUpSize = 0;
    float mUpdateTime = 0.0f;

    bool mIsUpdateEnabled = false;
    bool m_ShowComfirm = true;
    bool m_CheckFirstPackage = false;
    bool m_IsPause = false;
    bool m_needCheckWifiSwitch = false;
    bool m_JustGetSize = false;
    bool m_AlreadyGetSize = false;
    bool m_isShowRetry = false;
    // The local manifest or the journal was unreadable and set aside: files in P count only by digest.
    bool m_LocalStateUnknown = false;
    bool m_RemoteManifestMalformed = false;

    DowloadFinish mOnDowloadSuccess;
    DowloadFail mOnDowloadFail;
    DowloadCancel mOnDowloadCancel;
    DowloadProgress mOnDowloadProgress;
    PreviewDownloadSizeCallback mOnPreviewDownloadSize;

    // The life of the current run: its routines and dialog answers observe it, so a destroyed
    // downloader makes them end at their next step. Cancel and release renew it, so the routines
    // of the ended run stop too.
    Engine::LifeToken m_runLife;

    // Bytes the transfers received since the last report, and the rate computed from them.
    std::int64_t m_receivedSinceReport = 0;
    // The bytes this run downloads (CalculateUpdSize): the progress total, without the files
    // already present.
    std::int64_t m_sizeToDownload = 0;
    // Bytes the attempts now running have received, and the largest fraction reported: the bar
    // moves within a large file and never goes back when an attempt fails.
    std::int64_t m_inFlightBytes = 0;
    float m_reportedFraction = 0.0f;
    // A part file failed on a full or read-only file system: the retry dialog asks for room
    // instead of blaming the network, and the line stays.
    bool m_storageFailed = false;
    std::int64_t m_downloadSpeed = 0;

    // Run steps (CLRAssetDownloaderCompare.cpp).
    Engine::Routine ParseLocalManifest();
    Engine::Routine ParseRemoteForceManifest();
    Engine::Routine ParseRemoteManifest();
    void CheckUpdate();
    std::int64_t CalculateUpdSize();
    void ShowUpdateAlertDialog();
    // A manifest may carry sizes no file has: totals stop at the largest value instead of overflowing.
    static std::int64_t AddSize(std::int64_t total, std::int64_t size);
    // Ends a run whose manifest or journal could not be read or fetched (already logged).
    void FailRun();
    // The file exists with exactly this size (one stat, no digest).
    bool IsOnDisk(const std::string& name, std::int64_t size) const;
    // A file (of any size) is at the name's path: what a delete job would remove.
    bool HasFile(const std::string& name) const;
    // The record's file is in P with its size and its digest (reads the whole file).
    bool VerifiedOnDisk(const CLRUpdateObject& record) const;
    // The local manifest's record holds for the installation: its file in P has the record's
    // size, or there is none in P and the copy in the package serves (what a seeded manifest
    // describes; journal marks before every rename and deletion keep that sound after a kill).
    bool LocalCopyAgrees(const std::string& name, std::int64_t size) const;

    // Scheduler (CLRAssetDownloader.cpp).
    void StartUpdate();
    void StartJobs();
    void UpdateProgress();
    void OnDownloadComplete();
    void OnDownloadFileFailed();
    void ChangeCDN();
    void ShowDialog(const std::string& msg, const std::string& okBtn, const std::string& cancelBtn,
                    void (CLRAssetDownloader::*onOk)());
    void ContinueDownlaodNoNet();
    void ContinueDownlaod4G();
    static void CancelUpdateAsset();
    void RetryDownload();
    // Starts the routine on CLRClient::Instance() for the current run; false (logged) without a host.
    bool StartOnHost(Engine::Routine routine);
    void EndRoutines();

    // Jobs (CLRAssetDownloaderJobs.cpp).
    Engine::Routine DoUpdateAsset(CLRUpdateObject record);
    Engine::Routine DoDeleteLocalAsset(CLRUpdateObject record);
    void EndDownloadJob(const CLRUpdateObject& record, bool verified, CLRUpdateObject finished);
    std::string LocalFilePath(const std::string& name) const;

public:
    // Seconds a file transfer may take: with m whole mebibytes of the record's size, the first
    // attempt max(30 m, 60), every later one max(50 m, 120).
    static std::int32_t DownloadTimeout(std::int64_t size, bool firstAttempt);
    // Joins a folder and a relative name with one "/".
    static std::string CombinePath(const std::string& folder, const std::string& name);
};
