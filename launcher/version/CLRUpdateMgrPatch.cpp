// The patch decision: whether the hot-update assemblies must be downloaded, the free-space check,
// the download on line 1, its failure with the line switch, and the two completions.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "cslib/utility/Format.h"
#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/storage/StoredSettings.h"
#include "launcher/boot/CLRClient.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/boot/LoadingUI.h"
#include "launcher/download/CLRAssetDownloader.h"
#include "launcher/version/CLRConfig.h"
#include "launcher/version/CLRUpdateMgr.h"

namespace {

// Keeps a retired downloader until the next frame, so the call that retired it can return into it.
Engine::Routine DropNextFrame(std::unique_ptr<CLRAssetDownloader> downloader)
{
    co_await Engine::NextFrame{};
    downloader.reset();
}

// Without a routine host there is no frame to wait for; the downloader waits here instead.
std::unique_ptr<CLRAssetDownloader>& RetiredWithoutHost()
{
    static std::unique_ptr<CLRAssetDownloader> retired;
    return retired;
}

}  // namespace

void CLRUpdateMgr::OnLoadComplete()
{
    Engine::ConsoleLog::Info("资源热更新 > 获取远端配置完成");
    PatchAssets();
}

void CLRUpdateMgr::PatchAssets()
{
    const CLRAppConfigData remote = CLRConfig::RemoteAppConfigData.value_or(CLRAppConfigData{});
    const CLRAppConfigData& local = CLRConfig::LocalAppConfigData();
    Engine::ConsoleLog::Info("资源热更新 >  本地版本：" + local.CSVersion + "，远程版本：" + remote.CSVersion);
    Engine::ConsoleLog::Info("资源热更新 > 开始更新检查！！" + CLRConsts::serverCdn() + " : " +
                             CLRConsts::serverCdn2());

    mAssetDownloader = std::make_unique<CLRAssetDownloader>();
    for (const std::string* dir :
         {&CacheCLRDir(), &CacheBundleDir(), &CLRConsts::LocalAudioBasePath(), &CLRConsts::LocalTableBasePath()}) {
        std::error_code error;
        if (!dir->empty() && !std::filesystem::is_directory(*dir, error)) {
            std::filesystem::create_directories(*dir, error);
            if (error) {
                Engine::ConsoleLog::Warning("folder {0} not created: {1}", *dir, error.message());
            }
        }
    }
    tableSize = 0;
    audioSize = 0;
    abSize = 0;
    clrSize = 0;
    totalSize = 0;

    if (remote.CSVersion == local.CSVersion && remote.CSMD5 == local.CSMD5) {
        CheckFinish();
        return;
    }
    CLRAssetDownloader& downloader = *mAssetDownloader;
    downloader.isCLR = true;
    // Every dialog of the launcher carries the same title.
    downloader.alertTitle = CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT;
    downloader.init(GetRemoteRoot() + "/Kodex/", CacheCLRDir(), CLRConsts::PersistKodexManifestPath(),
                    CLRConsts::TempKodexManifestPath(), remote.CSVersion, CLRConsts::DefaultManifestName(),
                    CLRAssetType::ab);
    downloader.PreviewDownloadSize(
        Engine::Guard(m_life, CLRAssetDownloader::PreviewDownloadSizeCallback(this, &CLRUpdateMgr::OnPreviewSize)),
        Engine::Guard(m_life, CLRAssetDownloader::DowloadFail(this, &CLRUpdateMgr::OnDownloadFailed)));
}

void CLRUpdateMgr::OnPreviewSize(std::int64_t size)
{
    clrSize = size;
    Engine::ConsoleLog::Info("热更新> 检查Kodex 大小{0}", size);
    totalSize += size;
    CheckFinish();
}

void CLRUpdateMgr::CheckFinish()
{
    // A version that only removes files downloads nothing and must still run, or its stale
    // files would stay for good behind the newly recorded version.
    const bool deletions = mAssetDownloader && mAssetDownloader->QueuedDeletions() > 0;
    if (totalSize <= 0 && !deletions) {
        Engine::ConsoleLog::Info("热更新> 检查Kodex和AB和音频无更新，直接进入游戏");
        OnNoResourceUpdated();
        return;
    }
    if (CheckAvailableBytes() < totalSize) {
        Engine::ConsoleLog::Info("热更新> 设备存储空间不足{0}", totalSize);
        const std::string msg = CSLib::Utility::Format(CLRUpdateString::APP_NO_ENOUGH_SPACE,
                                                       GetDisplaySizeStr(static_cast<float>(totalSize)));
        // No OK action: the dialog shows one button, and it quits.
        ShowDialog(CSLib::Utility::Action<>(&Engine::Application::Quit), CSLib::Utility::Action<>(), msg,
                   CLRUpdateString::APP_DOWNLOAD_BTN_CANCEL, CLRUpdateString::APP_DOWNLOAD_BTN_OK);
        return;
    }
    Engine::ConsoleLog::Info("热更新> Kodex有更新,开始更新！{0}", clrSize);
    StartUpdate();
}

void CLRUpdateMgr::StartUpdate()
{
    if (!mAssetDownloader) {
        return;
    }
    Engine::StoredSettings& settings = Engine::StoredSettings::Instance();
    settings.SetInt(kConfirmDownloadKey, 1);
    s_SelectedCDN = CLRConsts::serverCdn();
    settings.Save();
    CLRAssetDownloader& downloader = *mAssetDownloader;
    downloader.SetRemoteBasePath(GetRemoteRoot() + "/Kodex/");
    Engine::ConsoleLog::Info("热更新> 更新开始");
    downloader.SetAlreadyGetSize(true);
    downloader.Start(Engine::Guard(m_life, CLRAssetDownloader::DowloadFinish(this, &CLRUpdateMgr::OnResourceUpdated)),
                     Engine::Guard(m_life, CLRAssetDownloader::DowloadProgress(
                                               this, [this](float fraction, std::int64_t, std::int64_t,
                                                            std::int64_t) { OnProgress(fraction); })),
                     CLRAssetDownloader::DowloadCancel(),
                     Engine::Guard(m_life, CLRAssetDownloader::DowloadFail(this, &CLRUpdateMgr::OnDownloadFailed)));
}

// The verified share of this run's bytes: it moves with every finished file and never goes
// back after a failed attempt (received bytes of an attempt that fails are not in it).
void CLRUpdateMgr::OnProgress(float fraction)
{
    if (LoadingUI* screen = LoadingUI::Instance()) {
        screen->SetProgress(fraction, 1.0f);
    }
}

void CLRUpdateMgr::OnResourceUpdated()
{
    CompleteUpdate(true);
}

void CLRUpdateMgr::OnNoResourceUpdated()
{
    Engine::ConsoleLog::Info("资源热更新 > 没有更新！");
    CompleteUpdate(false);
}

void CLRUpdateMgr::CompleteUpdate(bool downloaded)
{
    if (m_completed) {
        return;
    }
    m_completed = true;
    Engine::StoredSettings& settings = Engine::StoredSettings::Instance();
    settings.DeleteKey(kConfirmDownloadKey);
    settings.Save();
    CLRAppConfigData& local = CLRConfig::LocalAppConfigData();
    if (CLRConfig::RemoteAppConfigData) {
        local.CSVersion = CLRConfig::RemoteAppConfigData->CSVersion;
        local.CSMD5 = CLRConfig::RemoteAppConfigData->CSMD5;
    }
    CLRConfig::RefreshLocalAppConfig();
    if (downloaded) {
        Engine::ConsoleLog::Info("热更新> 更新结束");
    }
    RetireDownloader();
    // The loader drops this manager in its handler: nothing here runs after the raise.
    if (!onComplete.Empty()) {
        onComplete.Invoke();
    }
}

void CLRUpdateMgr::RetireDownloader()
{
    if (!mAssetDownloader) {
        return;
    }
    if (CLRClient* host = CLRClient::Instance()) {
        host->StartRoutine(DropNextFrame(std::move(mAssetDownloader)));
    } else {
        RetiredWithoutHost() = std::move(mAssetDownloader);
    }
}

void CLRUpdateMgr::OnDownloadFailed()
{
    Engine::ConsoleLog::Info("热更新> 下载失败");
    // A manifest that arrived but does not read is no connection problem; the other line may
    // still serve a good copy, so the line switch and "继续" stay.
    const bool malformed = mAssetDownloader && mAssetDownloader->RemoteManifestMalformed();
    ShowNetworkError(malformed ? CLRUpdateString::APP_DOWNLOAD_MANIFEST_ERROR
                               : CLRUpdateString::APP_DOWNLOAD_COMMON_ERROR);
}

void CLRUpdateMgr::ShowNetworkError(const std::string& msg)
{
    ChangeCDN();
    Engine::ConsoleLog::Info("热更新> 网络错误");
    if (msg.empty()) {
        return;
    }
    ShowDialog(CSLib::Utility::Action<>(&Engine::Application::Quit),
               Engine::Guard(m_life, CSLib::Utility::Action<>(this, &CLRUpdateMgr::PatchAssets)), msg,
               CLRUpdateString::APP_DOWNLOAD_BTN_CONTINUE, CLRUpdateString::APP_DOWNLOAD_BTN_CANCEL);
}
