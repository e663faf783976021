/*
 * Backs the launcher's constants with two states built on first use: the endpoints, which callers
 * may overwrite, and the paths, which are read-only. Every accessor goes through TheEndpoints or
 * ThePaths, which build their state when it is absent and then return references into it.
 * ResetState destroys both states and sets the plain fields back to their start values, so the
 * next access builds from the package and directories current at that time.
 */
#include "launcher/boot/CLRConsts.h"

#include <memory>
#include <optional>

#include "engine/core/Application.h"
#include "launcher/boot/CLRBuildSettings.h"
#include "launcher/boot/CLRPlatformPaths.h"
#include "launcher/manifest/CLRManifest.h"

namespace {

// Each default initialiser reads one build setting, so constructing the struct is what takes the
// snapshot. versionUrl starts with the "CN" value whatever the region; code for another region has
// to assign its own.
struct Endpoints {
    std::string serverCdn = CLRBuildSettings::ServerCdn();
    std::string serverCdn2 = CLRBuildSettings::ServerCdn2();
    std::string versionUrl = CLRBuildSettings::VersionUrlCN();
    std::string serverListUrl = CLRBuildSettings::ServerListUrl();
    std::string noticeUrl = CLRBuildSettings::NoticeUrl();
};

// Members are initialised in declaration order, which is the order the paths are defined in.
struct Paths {
    // p is the persistent directory and c the packaged content. InP adds the slash after p, but c
    // is joined as it is, so it must already end with its separator.
    explicit Paths(const std::string& p, const std::string& c)
        : PersistABManifestPath(InP(p, "AssetBundleManifest.txt")),
          PackageABManifestPath(c + "AssetBundleManifest.txt"),
          TempABManifestPath(InP(p, "tempAssetBundleManifest.txt")),
          PackageAudioManifestPath(c + "AudioManifest.txt"),
          PackageKodexManifestPath(c + "KodexManifest.txt"),
          PersistKodexManifestPath(InP(p, "KodexManifest.txt")),
          TempKodexManifestPath(InP(p, "tempKodexManifest.txt")),
          PackageTableManifestPath(c + "TableManifest.txt"),
          LocalTableBasePath(InP(p, "assets/Table")),
          PersistTableManifestPath(InP(p, "TableManifest.txt")),
          TempTableManifestPath(InP(p, "tempTableManifest.txt")),
          LocalAudioBasePath(InP(p, "assets/Audio")),
          PersistAudioWakeManifestPath(InP(p, "WakeAudioManifest.txt")),
          TempAudioWakeManifestPath(InP(p, "tempWakeAudioManifest.txt")),
          PersistAudioForceManifestPath(InP(p, "ForceAudioManifest.txt")),
          TempAudioForceManifestPath(InP(p, "tempForceAudioManifest.txt")),
          DefaultManifestName(CLRManifest::DEFAULT_NAME),
          ForceAudioManifestName("ForceAudioManifest.txt"),
          APP_CONFIG_NAME("AppConfig.txt"),
          PackageAppConfigPath(c + "AppConfig.txt"),
          PersistAppConfigPath(InP(p, "AppConfig.txt")),
          PersistApkPath(InP(p, "data/tovel.apk")),
          PackageDebugOpGameIdName("DebugOpGameId.txt"),
          PackageDebugOpGameIdPath(c + "DebugOpGameId.txt"),
          LocalServerListPath(InP(p, "local_servers.json")),
          LocalRolemapPath(InP(p, "local_roles.json"))
    {
    }

    // Without a persistent directory there is nowhere to write: "/AppConfig.txt" would be the root.
    static std::string InP(const std::string& p, const char* name)
    {
        // With p "/data", "AppConfig.txt" becomes "/data/AppConfig.txt". Callers must be ready for
        // an empty path.
        return p.empty() ? std::string() : p + "/" + name;
    }

    // The members are const, so a built Paths cannot be assigned to; a change of directory needs a
    // whole new object, which is how ResetState brings one about.
    const std::string PersistABManifestPath;
    const std::string PackageABManifestPath;
    const std::string TempABManifestPath;
    const std::string PackageAudioManifestPath;
    const std::string PackageKodexManifestPath;
    const std::string PersistKodexManifestPath;
    const std::string TempKodexManifestPath;
    const std::string PackageTableManifestPath;
    // The base paths carry no trailing slash; whoever appends a file name adds it.
    const std::string LocalTableBasePath;
    const std::string PersistTableManifestPath;
    const std::string TempTableManifestPath;
    const std::string LocalAudioBasePath;
    const std::string PersistAudioWakeManifestPath;
    const std::string TempAudioWakeManifestPath;
    const std::string PersistAudioForceManifestPath;
    const std::string TempAudioForceManifestPath;
    // This and the other members ending in Name, like APP_CONFIG_NAME, are bare file names without
    // a directory, so they stay usable when p is empty.
    const std::string DefaultManifestName;
    const std::string ForceAudioManifestName;
    const std::string APP_CONFIG_NAME;
    const std::string PackageAppConfigPath;
    const std::string PersistAppConfigPath;
    const std::string PersistApkPath;
    const std::string PackageDebugOpGameIdName;
    const std::string PackageDebugOpGameIdPath;
    const std::string LocalServerListPath;
    const std::string LocalRolemapPath;
};

std::optional<Endpoints>& EndpointState()
{
    // A local static is built on the first call, so use during another file's static
    // initialisation does not depend on the order of the files.
    static std::optional<Endpoints> state;
    return state;
}

Endpoints& TheEndpoints()
{
    std::optional<Endpoints>& state = EndpointState();
    if (!state) {
        // Runs the initialisers of Endpoints and so reads the package. If this happens before a
        // package is open, the values from that moment stay until they are assigned or ResetState
        // is called.
        state.emplace();
    }
    return *state;
}

std::unique_ptr<Paths>& PathState()
{
    static std::unique_ptr<Paths> state;
    return state;
}

const Paths& ThePaths()
{
    std::unique_ptr<Paths>& state = PathState();
    if (!state) {
        // Both directories are read once, together, for all paths. A persistent directory set
        // later is not noticed until ResetState.
        state = std::make_unique<Paths>(Engine::Application::PersistentDataPath(), CLRPlatformPaths::AppContentPath());
    }
    return *state;
}

}  // namespace

// Returns a reference that can be written through. The first access reads all the endpoints before
// the caller's assignment takes place, so a later first read of another endpoint cannot undo it.
std::string& CLRConsts::serverCdn()
{
    return TheEndpoints().serverCdn;
}
std::string& CLRConsts::serverCdn2()
{
    return TheEndpoints().serverCdn2;
}
std::string& CLRConsts::versionUrl()
{
    return TheEndpoints().versionUrl;
}
std::string& CLRConsts::serverListUrl()
{
    return TheEndpoints().serverListUrl;
}
std::string& CLRConsts::noticeUrl()
{
    return TheEndpoints().noticeUrl;
}

// The one name serves as both the accessor and the member of Paths, so the two must be spelled the
// same. A new path needs four edits: the declaration in the class, the member, its initialiser in
// the same position, and a line in the list below.
#define CLR_CONSTS_PATH(name)            \
    const std::string& CLRConsts::name() \
    {                                    \
        return ThePaths().name;          \
    }
CLR_CONSTS_PATH(PersistABManifestPath)
CLR_CONSTS_PATH(PackageABManifestPath)
CLR_CONSTS_PATH(TempABManifestPath)
CLR_CONSTS_PATH(PackageAudioManifestPath)
CLR_CONSTS_PATH(PackageKodexManifestPath)
CLR_CONSTS_PATH(PersistKodexManifestPath)
CLR_CONSTS_PATH(TempKodexManifestPath)
CLR_CONSTS_PATH(PackageTableManifestPath)
CLR_CONSTS_PATH(LocalTableBasePath)
CLR_CONSTS_PATH(PersistTableManifestPath)
CLR_CONSTS_PATH(TempTableManifestPath)
CLR_CONSTS_PATH(LocalAudioBasePath)
CLR_CONSTS_PATH(PersistAudioWakeManifestPath)
CLR_CONSTS_PATH(TempAudioWakeManifestPath)
CLR_CONSTS_PATH(PersistAudioForceManifestPath)
CLR_CONSTS_PATH(TempAudioForceManifestPath)
CLR_CONSTS_PATH(DefaultManifestName)
CLR_CONSTS_PATH(ForceAudioManifestName)
CLR_CONSTS_PATH(APP_CONFIG_NAME)
CLR_CONSTS_PATH(PackageAppConfigPath)
CLR_CONSTS_PATH(PersistAppConfigPath)
CLR_CONSTS_PATH(PersistApkPath)
CLR_CONSTS_PATH(PackageDebugOpGameIdName)
CLR_CONSTS_PATH(PackageDebugOpGameIdPath)
CLR_CONSTS_PATH(LocalServerListPath)
CLR_CONSTS_PATH(LocalRolemapPath)
#undef CLR_CONSTS_PATH

void CLRConsts::ResetState()
{
    // Destroys the strings behind every reference handed out so far. Code that needs an endpoint
    // or path across a reset must copy it or ask again.
    EndpointState().reset();
    PathState().reset();
    // From here on the start values repeat the initialisers in the class by hand, so a change
    // there must be made here too: MaxEnergy, for instance, is 8 in both places. A new writable
    // field also needs its line here, or its value survives the reset. IsHawk and the constexpr
    // members are left out because they cannot change.
    serverAccountIp.clear();
    serverAccountPort = 0;
    serverLoginIp.clear();
    serverLoginPort = 0;
    serverId = 0;
    serverName.clear();
    gatewayDomain.clear();
    gatewayPort = 0;
    downloadWhilePlay = false;
    isReviewMode = false;
    serverMode = EServerMode::Production;
    Tag_EventBox = "EventBox";
    isUseAssetBundle = false;
    isDebugMode = false;
    isVFXTestMode = false;
    MaxEnergy = 8;
    EnableBattleReportDes = false;
    LOADING_SWITCH_IMG_INTERVAL = 8.0f;
    MAX_DOWNLOAD_RETRY = 3;
    APP_DOWNLOAD_REQUEST_TIMEOUT = 15;
    NOTICE_REQUEST_TIMEOUT = 8;
    FinishState = "Finish";
    DebugSwitchKey = "Debug_Switch_Key";
    DebugSwitchValue = "Debug_Switch_Value";
}
