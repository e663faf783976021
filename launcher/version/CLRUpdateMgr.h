#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "cslib/utility/Action.h"
#include "cslib/utility/Event.h"
#include "engine/core/LifeToken.h"
#include "engine/core/Routine.h"
#include "launcher/boot/CLRIdentityFiles.h"

class CLRAssetDownloader;

// Brings the installation up to date before the game is entered: version loading, the wipe of
// P when the package was replaced by another build, seeding of the persistent manifests, the
// remote version-control configuration with retries, and the download of the hot-update files
// on one of two lines. All work runs as routines on CLRClient::Instance().
//
//   auto mgr = std::make_unique<CLRUpdateMgr>();
//   mgr->onComplete += CSLib::Utility::Action<>(this, &LoadDll::onComplete);
//   mgr->Start();
class CLRUpdateMgr {
public:
    using OnCompleteDelegate = CSLib::Utility::Event<>;

    static inline std::int64_t totalSize = 0;
    static inline std::int64_t clrSize = 0;
    static inline std::int64_t abSize = 0;
    static inline std::int64_t audioSize = 0;
    static inline std::int64_t tableSize = 0;
    static inline std::string s_SelectedCDN;
    static inline std::optional<std::string> s_assetPackDir;

    static constexpr const char* kConfirmDownloadKey = "ConfirmDownload";
    static constexpr const char* kGameVersionFile = "game_ver.txt";

    CLRUpdateMgr();
    ~CLRUpdateMgr();
    CLRUpdateMgr(const CLRUpdateMgr&) = delete;
    CLRUpdateMgr& operator=(const CLRUpdateMgr&) = delete;

    // Raised once when the update phase has ended successfully.
    OnCompleteDelegate onComplete;

    // The downloader of the current check, or null.
    std::unique_ptr<CLRAssetDownloader> mAssetDownloader;

    // Version loading, then the package check routine; returns at once.
    void Start();
    void OnUpdate();

    const std::string& CacheCLRDir();
    const std::string& CacheBundleDir();

    // Free mebibytes of the external storage (P's file system).
    std::int32_t CheckAvailableSpace() const;
    // The same in bytes, which the free-space check compares (a need under 1 MiB counts too);
    // the largest value when the storage cannot be asked.
    std::int64_t CheckAvailableBytes() const;
    // s_SelectedCDN, set first to line 1 when empty.
    static std::string GetRemoteRoot();
    static std::string GetDisplaySizeStr(float size);
    // The identity-file lookups as game code reaches them here; the rules are CLRIdentityFiles'.
    static std::string getText(std::string_view fileName, std::string_view defaultValue)
    {
        return CLRIdentityFiles::getText(fileName, defaultValue);
    }
    static std::string GetOpGameId() { return CLRIdentityFiles::GetOpGameId(); }
    static std::string GetOpId() { return CLRIdentityFiles::GetOpId(); }
    static std::string GetSuffix() { return CLRIdentityFiles::GetSuffix(); }
    static std::string GetGameVersion() { return CLRIdentityFiles::GetGameVersion(); }
    static std::string getPlatformName() { return CLRIdentityFiles::getPlatformName(); }
    // The install-time asset pack's folder, computed on first use and kept (until ResetState).
    static const std::string& AssetPackDir();

    // Back to the start values (tests, a player switching packages).
    static void ResetState();
    // Line 1 <-> line 2, recorded under "ConfirmDownload" (1 or 2) and saved at once. The
    // downloader's own line switch uses this one.
    static void ChangeCDN();

private:
    bool LoadVersion();
    Engine::Routine StartCheck();
    Engine::Routine CheckReinstall();
    void DeleteAppData();
    // After a wipe: the log outputs and the crash-report folder, which lived in P, anew.
    static void ReopenDiagnostics();
    void LoadConfig();
    Engine::Routine GetRemoteConfig();
    void OnLoadComplete();
    void PatchAssets();
    void CheckFinish();
    void StartUpdate();
    void OnResourceUpdated();
    void OnNoResourceUpdated();
    void OnDownloadFailed();
    void ShowNetworkError(const std::string& msg);

    // Shared by the version loading and the wipe.
    static std::string PersistPath(const std::string& name);
    static void WriteGameVersionFile(const std::string& text);
    // Shared by the reinstall check and the remote configuration routine: the text of
    // P/"AppConfig.txt", absent when it is not a regular file or cannot be read.
    static std::optional<std::string> ReadLocalConfigText();
    Engine::Routine SeedPersistentManifests();
    void ShowDialog(CSLib::Utility::Action<> cancel, CSLib::Utility::Action<> ok, const std::string& msg,
                    const std::string& okLabel, const std::string& cancelLabel);
    void OnPreviewSize(std::int64_t size);
    void OnProgress(float fraction);
    void CompleteUpdate(bool downloaded);
    // Hands the downloader to a routine that drops it a frame later: completion is raised from
    // inside the downloader's own callback, and the loader drops this manager in its handler.
    void RetireDownloader();
    // Starts the routine on CLRClient::Instance() for this manager: it ends with the manager.
    void StartOnHost(Engine::Routine routine);

    std::string cacheCLRDir;
    std::string cacheBundleDir;
    // Routines, dialog buttons and downloader callbacks observe this; a destroyed manager makes
    // them end without acting.
    Engine::LifeToken m_life;
    bool m_completed = false;
};
