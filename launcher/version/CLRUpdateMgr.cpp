#include "launcher/version/CLRUpdateMgr.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <system_error>

#include "cslib/utility/Format.h"
#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/net/MemoryDownloadHandler.h"
#include "engine/net/WebRequest.h"
#include "engine/net/WebUrl.h"
#include "engine/storage/StorageSpace.h"
#include "engine/storage/StoredSettings.h"
#include "launcher/boot/CLRClient.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRIdentityFiles.h"
#include "launcher/boot/CLRPlatformPaths.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/boot/LoadingUI.h"
#include "launcher/download/CLRAssetDownloader.h"
#include "launcher/manifest/CLRText.h"
#include "launcher/version/CLRConfig.h"
#include "launcher/version/CLRData.h"
#include "launcher/version/CLRJsonData.h"
#include "launcher/version/CLRRecovery.h"

namespace fs = std::filesystem;

namespace {

// A document as one log line: a pretty-printed one would otherwise take a line per key. Each line
// break with the indentation after it becomes one blank.
std::string OneLine(const std::string& text)
{
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') {
            line += text[i];
            continue;
        }
        while (i + 1 < text.size() &&
               (text[i + 1] == ' ' || text[i + 1] == '\t' || text[i + 1] == '\n' || text[i + 1] == '\r')) {
            ++i;
        }
        line += ' ';
    }
    return line;
}

std::string ConfigUrl()
{
    return "https://" + CLRConsts::versionUrl() + "/" + CLRText::EscapePathSegment(CLRUpdateMgr::GetOpGameId()) + "/" +
           CLRText::EscapePathSegment(CLRUpdateMgr::GetOpId()) + "/" + CLRData::GameVersionStr + "/config" +
           CLRText::EscapePathSegment(CLRUpdateMgr::GetSuffix()) + ".json";
}

constexpr std::uintmax_t kMaxConfigFileBytes = CLRJsonData::kMaxBytes + 1;

}  // namespace

// One byte over the parser's limit is enough for the parser to refuse the text.
std::optional<std::string> CLRUpdateMgr::ReadLocalConfigText()
{
    const std::string& path = CLRConsts::PersistAppConfigPath();
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    // Sized by the file, so a small configuration does not cost a zeroed 4 MiB buffer per read.
    std::string text(static_cast<std::size_t>(std::min(size, kMaxConfigFileBytes)), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) {
        return std::nullopt;
    }
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

CLRUpdateMgr::CLRUpdateMgr() = default;

CLRUpdateMgr::~CLRUpdateMgr() = default;

void CLRUpdateMgr::Start()
{
    LoadVersion();
    StartOnHost(StartCheck());
}

void CLRUpdateMgr::OnUpdate()
{
    if (mAssetDownloader) {
        mAssetDownloader->OnUpdate();
    }
}

const std::string& CLRUpdateMgr::CacheCLRDir()
{
    if (cacheCLRDir.empty()) {
        cacheCLRDir = PersistPath("assets/Kodex");
    }
    return cacheCLRDir;
}

const std::string& CLRUpdateMgr::CacheBundleDir()
{
    if (cacheBundleDir.empty()) {
        cacheBundleDir = PersistPath("assets/AssetBundle");
    }
    return cacheBundleDir;
}

std::int32_t CLRUpdateMgr::CheckAvailableSpace() const
{
    const std::optional<std::int64_t> freeMiB =
        Engine::StorageSpace::FreeMiB(Engine::Application::PersistentDataPath());
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    // Storage that cannot be asked does not block the update: a full disk fails the file writes,
    // which the downloader reports, while a refusal here would end in the final storage dialog.
    if (!freeMiB) {
        return static_cast<std::int32_t>(kMax);
    }
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(*freeMiB, 0, kMax));
}

std::int64_t CLRUpdateMgr::CheckAvailableBytes() const
{
    const std::optional<std::int64_t> freeBytes =
        Engine::StorageSpace::FreeBytes(Engine::Application::PersistentDataPath());
    // As above: storage that cannot be asked does not block the update.
    return freeBytes ? std::max<std::int64_t>(*freeBytes, 0) : std::numeric_limits<std::int64_t>::max();
}

void CLRUpdateMgr::StartOnHost(Engine::Routine routine)
{
    CLRClient* host = CLRClient::Instance();
    if (host == nullptr) {
        Engine::ConsoleLog::Error(
            "update manager: no CLRClient in the scene to run its routines; add one to the start scene");
        return;
    }
    host->StartRoutine(m_life, std::move(routine));
}

void CLRUpdateMgr::ShowDialog(CSLib::Utility::Action<> cancel, CSLib::Utility::Action<> ok, const std::string& msg,
                              const std::string& okLabel, const std::string& cancelLabel)
{
    LoadingUI* screen = LoadingUI::Instance();
    if (screen == nullptr) {
        Engine::ConsoleLog::Error("update manager: no loading screen to ask \"{0}\"; add LoadingUI to the start scene",
                                  msg);
        return;
    }
    screen->ShowConfirmDialog(std::move(cancel), std::move(ok), msg, CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT, okLabel,
                              cancelLabel, true);
}

Engine::Routine CLRUpdateMgr::StartCheck()
{
    co_await CheckReinstall();
    // No download runs yet: every part file in P was left by a run that was killed.
    CLRRecovery::RemoveStalePartFiles(Engine::Application::PersistentDataPath());
    std::error_code error;
    if (!fs::exists(CLRConsts::PersistAppConfigPath(), error)) {
        co_await SeedPersistentManifests();
    }
    Engine::ConsoleLog::Info("资源热更新 > 检查包体配置完成");
    LoadConfig();
}

void CLRUpdateMgr::LoadConfig()
{
    StartOnHost(GetRemoteConfig());
}

Engine::Routine CLRUpdateMgr::GetRemoteConfig()
{
    const std::string& localPath = CLRConsts::PersistAppConfigPath();
    Engine::ConsoleLog::Info("版控加载> 读取本地AppConfig.txt ： " + localPath);
    if (std::optional<std::string> text = ReadLocalConfigText()) {
        if (CLRConfig::ParseLocalAppConfig(*text)) {
            Engine::ConsoleLog::Info("版控加载> 解析本地版控文件成功");
        } else if (!text->empty()) {
            // Malformed (an empty file only means nothing was recorded yet): start over from empty.
            std::error_code error;
            fs::remove(localPath, error);
            Engine::ConsoleLog::Info("版控加载> 解析本地版控文件失败");
        }
    }

    const std::string url = ConfigUrl();
    const int attempts = CLRConsts::MAX_DOWNLOAD_RETRY;
    if (std::string why; !Engine::WebUrl::Parse(url, why)) {
        // A package without its endpoint: nothing to ask, and never a host it does not name.
        Engine::ConsoleLog::Error("版控加载> 版控地址无效，请检查构建设置 versionUrl：" + why);
        ShowDialog(CSLib::Utility::Action<>(&Engine::Application::Quit),
                   Engine::Guard(m_life, CSLib::Utility::Action<>(this, &CLRUpdateMgr::LoadConfig)),
                   CLRUpdateString::APP_DOWNLOAD_CONFIG_ERROR, CLRUpdateString::APP_DOWNLOAD_BTN_RETRY,
                   CLRUpdateString::APP_DOWNLOAD_BTN_CANCEL);
        co_return;
    }
    for (int attempt = 0; attempt < attempts; ++attempt) {
        Engine::ConsoleLog::Info("版控地址 =" + url);
        // Refused while it arrives once past the parser's limit, instead of held whole first.
        auto received = std::make_shared<Engine::MemoryDownloadHandler>(CLRJsonData::kMaxBytes);
        Engine::WebRequest request(url, CLRConsts::APP_DOWNLOAD_REQUEST_TIMEOUT, received);
        co_await request.Send();
        if (received->LimitExceeded()) {
            Engine::ConsoleLog::Error("版控加载> 版控文件超过 " + std::to_string(CLRJsonData::kMaxBytes) +
                                      " 字节，已中止下载：serverUrl = " + url);
        }
        if (!request.Error().empty()) {
            Engine::ConsoleLog::Warning("版控加载> 获取版本更新配置失败：" + request.Error() + " serverUrl = " + url);
            continue;
        }
        const std::string body = CLRText::Trim(CLRText::FromOutside(request.Text()));
        Engine::ConsoleLog::Info(OneLine(body));
        const std::optional<CLRJsonData> document = CLRJsonData::Parse(body);
        if (!document) {
            Engine::ConsoleLog::Warning("版控加载> 从版控文件中获取 " + getPlatformName() +
                                        " 节点配置失败，请检查版控文件");
            continue;
        }
        if (!CLRConfig::ParseRemoteAppConfig(&*document)) {
            // A document without its required keys says nothing about what to download.
            Engine::ConsoleLog::Info("版控加载> 解析远程版控文件失败");
            continue;
        }
        Engine::ConsoleLog::Info("版控加载> 解析远程版控文件成功");
        OnLoadComplete();
        co_return;
    }
    Engine::ConsoleLog::Warning("版控加载> 获取版本更新配置失败，" + std::to_string(attempts) +
                                "次尝试都没有成功：serverUrl = " + url);
    ShowDialog(CSLib::Utility::Action<>(&Engine::Application::Quit),
               Engine::Guard(m_life, CSLib::Utility::Action<>(this, &CLRUpdateMgr::LoadConfig)),
               CLRUpdateString::APP_DOWNLOAD_CONFIG_ERROR, CLRUpdateString::APP_DOWNLOAD_BTN_RETRY,
               CLRUpdateString::APP_DOWNLOAD_BTN_CANCEL);
}

std::string CLRUpdateMgr::GetRemoteRoot()
{
    if (s_SelectedCDN.empty()) {
        s_SelectedCDN = CLRConsts::serverCdn();
    }
    return s_SelectedCDN;
}

void CLRUpdateMgr::ChangeCDN()
{
    Engine::StoredSettings& settings = Engine::StoredSettings::Instance();
    if (s_SelectedCDN == CLRConsts::serverCdn()) {
        Engine::ConsoleLog::Info("热更新> 更新开始， 线路2");
        settings.SetInt(kConfirmDownloadKey, 2);
        s_SelectedCDN = CLRConsts::serverCdn2();
    } else {
        Engine::ConsoleLog::Info("热更新> 更新开始， 线路1");
        settings.SetInt(kConfirmDownloadKey, 1);
        s_SelectedCDN = CLRConsts::serverCdn();
    }
    settings.Save();
}

// The downloader's size text: the storage dialog shows sizes as the download lines do.
std::string CLRUpdateMgr::GetDisplaySizeStr(float size)
{
    return CLRAssetDownloader::GetDisplaySizeStr(size);
}

const std::string& CLRUpdateMgr::AssetPackDir()
{
    if (!s_assetPackDir) {
        s_assetPackDir = CLRPlatformPaths::AssetPackDir();
    }
    return *s_assetPackDir;
}

void CLRUpdateMgr::ResetState()
{
    totalSize = 0;
    clrSize = 0;
    abSize = 0;
    audioSize = 0;
    tableSize = 0;
    s_SelectedCDN.clear();
    s_assetPackDir.reset();
}
