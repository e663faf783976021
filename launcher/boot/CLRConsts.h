#pragma once

#include <cstdint>
#include <string>

// The launcher's endpoints, flags, limits, file names and paths, public for the game code.
//
// Endpoints start as the package's build settings (CLRBuildSettings) and are replaced by the
// remote configuration; they are read on first use, so the player must have opened its package
// by then. File names and paths are computed all at once on the first use of any of them, from
// P = Engine::Application::PersistentDataPath() and C = CLRPlatformPaths::AppContentPath(), and
// never change afterwards. With no persistent data path set, every P path is the empty text (so
// nothing is ever written to the file-system root).
//
//   CLRConsts::serverCdn() = remoteRoots[0];
//   std::string local = CLRConsts::PersistAppConfigPath();   // "<P>/AppConfig.txt"
class CLRConsts {
public:
    CLRConsts() = delete;

    enum class EServerMode : std::int32_t { Production = 0, Sandbox = 1 };
    enum class SkillCostType : std::int32_t { CD = 0, Energy = 1 };

    // Endpoints (read and write).
    static std::string& serverCdn();
    static std::string& serverCdn2();
    static std::string& versionUrl();
    static std::string& serverListUrl();
    static std::string& noticeUrl();

    // Server identity, storage for the game code.
    static inline std::string serverAccountIp;
    static inline std::int32_t serverAccountPort = 0;
    static inline std::string serverLoginIp;
    static inline std::int32_t serverLoginPort = 0;
    static inline std::uint64_t serverId = 0;
    static inline std::string serverName;
    static inline std::string gatewayDomain;
    static inline std::int32_t gatewayPort = 0;

    // Flags and numbers.
    static inline bool downloadWhilePlay = false;
    static inline bool isReviewMode = false;
    static inline EServerMode serverMode = EServerMode::Production;
    static inline std::string Tag_EventBox = "EventBox";
    static inline bool isUseAssetBundle = false;
    static inline bool isDebugMode = false;
    static inline bool isVFXTestMode = false;
    static inline std::int32_t MaxEnergy = 8;
    static inline const std::string IsHawk = "IsHawk";
    static constexpr std::int32_t NPCMsgFontSize = 30;
    static constexpr float RATE_DENOMINATOR = 10000.0f;
    static constexpr float TEN_THOUSAND_PER = 10000.0f;
    static constexpr bool EnableAssetBundleLog = false;
    static inline bool EnableBattleReportDes = false;
    static inline float LOADING_SWITCH_IMG_INTERVAL = 8.0f;
    static inline std::int32_t MAX_DOWNLOAD_RETRY = 3;
    static inline std::int32_t APP_DOWNLOAD_REQUEST_TIMEOUT = 15;
    static inline std::int32_t NOTICE_REQUEST_TIMEOUT = 8;
    static inline std::string FinishState = "Finish";
    static inline std::string DebugSwitchKey = "Debug_Switch_Key";
    static inline std::string DebugSwitchValue = "Debug_Switch_Value";

    // File names and paths (read only).
    static const std::string& PersistABManifestPath();
    static const std::string& PackageABManifestPath();
    static const std::string& TempABManifestPath();
    static const std::string& PackageAudioManifestPath();
    static const std::string& PackageKodexManifestPath();
    static const std::string& PersistKodexManifestPath();
    static const std::string& TempKodexManifestPath();
    static const std::string& PackageTableManifestPath();
    static const std::string& LocalTableBasePath();
    static const std::string& PersistTableManifestPath();
    static const std::string& TempTableManifestPath();
    static const std::string& LocalAudioBasePath();
    static const std::string& PersistAudioWakeManifestPath();
    static const std::string& TempAudioWakeManifestPath();
    static const std::string& PersistAudioForceManifestPath();
    static const std::string& TempAudioForceManifestPath();
    static const std::string& DefaultManifestName();
    static const std::string& ForceAudioManifestName();
    static const std::string& APP_CONFIG_NAME();
    static const std::string& PackageAppConfigPath();
    static const std::string& PersistAppConfigPath();
    static const std::string& PersistApkPath();
    static const std::string& PackageDebugOpGameIdName();
    static const std::string& PackageDebugOpGameIdPath();
    static const std::string& LocalServerListPath();
    static const std::string& LocalRolemapPath();

    // Back to the start: endpoints and paths are read again on their next use, every other field
    // takes its start value. For a player that switches packages, and for tests.
    static void ResetState();
};
