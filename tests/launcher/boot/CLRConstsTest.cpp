/*
 * Checks the launcher's constants, the file paths and endpoints it derives at run time, and its
 * user-facing update texts. Paths grow from two roots, the persistent directory and the content
 * root inside the package, and are kept after their first use until ResetState. Endpoints take
 * their start values from the opened package's build settings and may be replaced later. A test
 * that changes a root or opens a package must therefore do so before it first asks for a value
 * that depends on it.
 */
#include "launcher/boot/CLRConsts.h"

#include <gtest/gtest.h>

#include "cslib/utility/Format.h"
#include "launcher/boot/CLRBuildSettings.h"
#include "launcher/boot/CLRPlatformPaths.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/crypto/AESHelper.h"
#include "launcher/version/CLRData.h"
#include "tests/launcher/support/LauncherTestState.h"

namespace {

class CLRConstsTest : public LauncherTest::LauncherState {};

TEST_F(CLRConstsTest, StartValues)
{
    EXPECT_FALSE(CLRConsts::downloadWhilePlay);
    EXPECT_EQ(CLRConsts::serverMode, CLRConsts::EServerMode::Production);
    // The numbers behind the enum names are pinned too, so inserting a new entry before these
    // would fail here.
    EXPECT_EQ(static_cast<int>(CLRConsts::EServerMode::Sandbox), 1);
    EXPECT_EQ(static_cast<int>(CLRConsts::SkillCostType::Energy), 1);
    EXPECT_EQ(CLRConsts::Tag_EventBox, "EventBox");
    EXPECT_EQ(CLRConsts::MaxEnergy, 8);
    EXPECT_EQ(CLRConsts::IsHawk, "IsHawk");
    EXPECT_EQ(CLRConsts::NPCMsgFontSize, 30);
    // The same value, not its reciprocal.
    EXPECT_EQ(CLRConsts::RATE_DENOMINATOR, 10000.0f);
    EXPECT_EQ(CLRConsts::TEN_THOUSAND_PER, 10000.0f);
    EXPECT_EQ(CLRConsts::LOADING_SWITCH_IMG_INTERVAL, 8.0f);
    EXPECT_EQ(CLRConsts::MAX_DOWNLOAD_RETRY, 3);
    EXPECT_EQ(CLRConsts::APP_DOWNLOAD_REQUEST_TIMEOUT, 15);
    EXPECT_EQ(CLRConsts::NOTICE_REQUEST_TIMEOUT, 8);
    EXPECT_EQ(CLRConsts::FinishState, "Finish");
    EXPECT_EQ(CLRConsts::DebugSwitchKey, "Debug_Switch_Key");
    EXPECT_EQ(CLRConsts::DebugSwitchValue, "Debug_Switch_Value");
    EXPECT_EQ(CLRConsts::serverId, 0u);
    EXPECT_EQ(CLRConsts::gatewayPort, 0);
    EXPECT_EQ(CLRData::GameVersionStr, "0.0.1");
    EXPECT_EQ(CLRData::AppVersion.ToString(), "0.0.1");
    EXPECT_EQ(CLRData::PersistAppVersion.ToString(), "0.0.1");
    EXPECT_FALSE(CLRData::NeedClear);
}

TEST_F(CLRConstsTest, PathsFromThePersistentDirectoryAndTheContentRoot)
{
    // The package stays in a variable because its path forms part of every expected content path.
    const auto package = OpenPackage({});
    const std::string p = P() + "/";
    const std::string c = "jar:file://" + package->Path() + "!/assets/";
    EXPECT_EQ(CLRPlatformPaths::AppContentPath(), c);
    struct Case {
        const std::string& actual;
        std::string expected;
    };
    // The Package entries must lie under the content root and the Persist, Temp and Local ones
    // under the persistent directory. A temporary manifest has the name of its persistent partner
    // with "temp" in front, so both can exist side by side in one directory. The entries for bare
    // names carry no directory at all.
    const Case cases[] = {
        {CLRConsts::PersistABManifestPath(), p + "AssetBundleManifest.txt"},
        {CLRConsts::PackageABManifestPath(), c + "AssetBundleManifest.txt"},
        {CLRConsts::TempABManifestPath(), p + "tempAssetBundleManifest.txt"},
        {CLRConsts::PackageAudioManifestPath(), c + "AudioManifest.txt"},
        {CLRConsts::PackageKodexManifestPath(), c + "KodexManifest.txt"},
        {CLRConsts::PersistKodexManifestPath(), p + "KodexManifest.txt"},
        {CLRConsts::TempKodexManifestPath(), p + "tempKodexManifest.txt"},
        {CLRConsts::PackageTableManifestPath(), c + "TableManifest.txt"},
        {CLRConsts::LocalTableBasePath(), p + "assets/Table"},
        {CLRConsts::PersistTableManifestPath(), p + "TableManifest.txt"},
        {CLRConsts::TempTableManifestPath(), p + "tempTableManifest.txt"},
        {CLRConsts::LocalAudioBasePath(), p + "assets/Audio"},
        {CLRConsts::PersistAudioWakeManifestPath(), p + "WakeAudioManifest.txt"},
        {CLRConsts::TempAudioWakeManifestPath(), p + "tempWakeAudioManifest.txt"},
        {CLRConsts::PersistAudioForceManifestPath(), p + "ForceAudioManifest.txt"},
        {CLRConsts::TempAudioForceManifestPath(), p + "tempForceAudioManifest.txt"},
        {CLRConsts::DefaultManifestName(), "ResourceManifest_hash.txt"},
        {CLRConsts::ForceAudioManifestName(), "ForceAudioManifest.txt"},
        {CLRConsts::APP_CONFIG_NAME(), "AppConfig.txt"},
        {CLRConsts::PackageAppConfigPath(), c + "AppConfig.txt"},
        {CLRConsts::PersistAppConfigPath(), p + "AppConfig.txt"},
        {CLRConsts::PersistApkPath(), p + "data/tovel.apk"},
        {CLRConsts::PackageDebugOpGameIdName(), "DebugOpGameId.txt"},
        {CLRConsts::PackageDebugOpGameIdPath(), c + "DebugOpGameId.txt"},
        {CLRConsts::LocalServerListPath(), p + "local_servers.json"},
        {CLRConsts::LocalRolemapPath(), p + "local_roles.json"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(each.actual, each.expected);
    }
}

TEST_F(CLRConstsTest, PathsAreComputedOnceUntilReset)
{
    // This first call fixes the path. Moving the persistent directory afterwards has no effect on
    // it until ResetState drops the kept value, so code that changes the directory has to reset as
    // well.
    const std::string first = CLRConsts::PersistAppConfigPath();
    Engine::Application::SetPersistentDataPath(P() + "/other");
    EXPECT_EQ(CLRConsts::PersistAppConfigPath(), first);
    CLRConsts::ResetState();
    EXPECT_EQ(CLRConsts::PersistAppConfigPath(), P() + "/other/AppConfig.txt");
}

TEST_F(CLRConstsTest, WithoutAPersistentDirectoryNoPathPointsAtTheRoot)
{
    // Plain joining would turn an empty directory into "/AppConfig.txt", a file at the root of the
    // file system. The path is empty instead, while bare file names do not depend on the directory
    // and stay as they are.
    Engine::Application::SetPersistentDataPath("");
    EXPECT_EQ(CLRConsts::PersistAppConfigPath(), "");
    EXPECT_EQ(CLRConsts::LocalAudioBasePath(), "");
    EXPECT_EQ(CLRConsts::DefaultManifestName(), "ResourceManifest_hash.txt");
}

TEST_F(CLRConstsTest, EndpointsStartAsBuildSettingsAndCanBeReplaced)
{
    // The second argument is the JSON text of the package's build settings. It has to be in place
    // before the endpoints below are first read.
    OpenPackage({}, R"({"serverCdn": "cdn1.example/game/line1/pub", "serverCdn2": "cdn2.example/game/line2/pub",
                        "versionUrl": "vc.example/cn", "versionUrlOtherRegions": "vc.example/global",
                        "serverListUrl": "https://list.example/s.json", "noticeUrl": "https://notice.example/n.json",
                        "PublicKey": "packaged-key", "Iv": "packaged-iv", "codeSigningPublicKey": "signing"})");
    EXPECT_EQ(CLRConsts::serverCdn(), "cdn1.example/game/line1/pub");
    EXPECT_EQ(CLRConsts::serverCdn2(), "cdn2.example/game/line2/pub");
    EXPECT_EQ(CLRConsts::versionUrl(), "vc.example/cn");
    EXPECT_EQ(CLRConsts::serverListUrl(), "https://list.example/s.json");
    EXPECT_EQ(CLRConsts::noticeUrl(), "https://notice.example/n.json");
    EXPECT_EQ(CLRBuildSettings::VersionUrlFor("CN"), "vc.example/cn");
    EXPECT_EQ(CLRBuildSettings::VersionUrlFor("TW"), "vc.example/global");
    // The region code is compared exactly: only "CN" in capitals selects versionUrl, and every
    // other code tried here, lower-case "cn" included, gets the address for other regions.
    EXPECT_EQ(CLRBuildSettings::VersionUrlFor("cn"), "vc.example/global");
    EXPECT_EQ(CLRBuildSettings::CipherKey(), "packaged-key");
    EXPECT_EQ(CLRBuildSettings::CipherIv(), "packaged-iv");
    EXPECT_EQ(CLRBuildSettings::CodeSigningPublicKey(), "signing");

    // versionUrl() returns a reference that can be assigned to, and the new value is what later
    // calls return. This is how the address for a region takes the place of the starting one.
    CLRConsts::versionUrl() = CLRBuildSettings::VersionUrlFor("TW");
    EXPECT_EQ(CLRConsts::versionUrl(), "vc.example/global");
}

TEST_F(CLRConstsTest, BuildSettingDefaults)
{
    // No package has been opened yet, so the endpoint is empty, while the cipher key and IV fall
    // back to the constants in AESHelper.
    EXPECT_EQ(CLRConsts::serverCdn(), "");
    EXPECT_EQ(CLRBuildSettings::CipherKey(), AESHelper::PublicKey);
    EXPECT_EQ(CLRBuildSettings::CipherIv(), AESHelper::Iv);
    EXPECT_EQ(CLRBuildSettings::CodeSigningPublicKey(), "");
    // A number where text is expected is read as its text, "5". Opening a package that names no
    // key leaves the fallback key in use, so the defaults apply to each setting separately.
    OpenPackage({}, R"({"serverCdn": 5})");
    EXPECT_EQ(CLRBuildSettings::ServerCdn(), "5");
    EXPECT_EQ(CLRBuildSettings::CipherKey(), AESHelper::PublicKey);
}

TEST_F(CLRConstsTest, PathRootsPerPlatform)
{
    using Engine::PlayerPlatform;
    Engine::Application::SetDataPath("/data/app/com.example-1/base.apk");
    struct Case {
        PlayerPlatform platform;
        const char* content;
        std::string data;
    };
    // The content root has three shapes: inside the archive on Android, under Raw on iOS and under
    // StreamingAssets elsewhere. Linux and the editor keep their data next to the data path,
    // reached through "..", and do not use the persistent directory as the other three do.
    const Case cases[] = {
        {PlayerPlatform::AndroidPlayer, "jar:file:///data/app/com.example-1/base.apk!/assets/", P() + "/"},
        {PlayerPlatform::IosPlayer, "file:///data/app/com.example-1/base.apk/Raw/", P() + "/"},
        {PlayerPlatform::WindowsPlayer, "file:///data/app/com.example-1/base.apk/StreamingAssets/", P() + "/"},
        {PlayerPlatform::LinuxPlayer, "file:///data/app/com.example-1/base.apk/StreamingAssets/",
         "/data/app/com.example-1/base.apk/../SimulatorDataPath/Pelago/"},
        {PlayerPlatform::Editor, "file:///data/app/com.example-1/base.apk/StreamingAssets/",
         "/data/app/com.example-1/base.apk/../SimulatorDataPath/Pelago/"},
    };
    for (const Case& c : cases) {
        // Names the failing case by the platform's number, since the checks inside the loop look
        // the same for each one.
        SCOPED_TRACE(static_cast<int>(c.platform));
        Engine::Application::SetPlatform(c.platform);
        EXPECT_EQ(CLRPlatformPaths::AppContentPath(), c.content);
        EXPECT_EQ(CLRPlatformPaths::DataPath(), c.data);
    }
    // The platform is still Editor from the last case, so this result does not depend on running
    // on Android.
    EXPECT_EQ(CLRPlatformPaths::AssetPackDir(), "/data/app/com.example-1/split_main.apk!assets");
    // Each "base.apk" in the path is replaced, not just the last one, so a directory of that name
    // changes along with the file.
    Engine::Application::SetDataPath("/a/base.apk/base.apk");
    EXPECT_EQ(CLRPlatformPaths::AssetPackDir(), "/a/split_main.apk/split_main.apk!assets");
}

TEST_F(CLRConstsTest, UpdateStrings)
{
    // Failing to unpack and failing to download show the player the same text.
    EXPECT_EQ(CLRUpdateString::APP_LUA_DECOMPRESS_FAIL, CLRUpdateString::APP_LUA_DOWNLOAD_FAIL);
    EXPECT_EQ(CLRUpdateString::APP_DOWNLOAD_BTN_OK, "确认");
    // The arguments mix numbers and text and fill the placeholders by index: 1 and 2 become "1/2",
    // and "3MB" goes in front of "/S". The caller passes the amount already formatted with its
    // unit.
    EXPECT_EQ(CSLib::Utility::Format(CLRUpdateString::APP_AB_UPDATING_WITH_SPD, {1, 2, "3MB"}),
              "列车组件数据更新中1/2  (3MB/S)");
    EXPECT_EQ(CSLib::Utility::Format(CLRUpdateString::APP_NO_ENOUGH_SPACE, {"12MB"}),
              "<size=26>更新资源大小：<color=#FF0000>12MB</color> "
              "\n您的设备可用存储空间不足\n为了游戏正常运行，请清理后重试</size>");
    // These are positions on one progress bar, as fractions of 1. They rise from unpacking at 0.2
    // to the server list at 1.0, so a changed value must still fit between its neighbours or the
    // bar would jump back.
    EXPECT_EQ(CLRUpdateString::APP_PROGRESS_UNZIP, 0.2f);
    EXPECT_EQ(CLRUpdateString::APP_PROGRESS_LOAD_APPCONFIG, 0.4f);
    EXPECT_EQ(CLRUpdateString::APP_PROGRESS_CHECK_PACKAGE, 0.7f);
    EXPECT_EQ(CLRUpdateString::APP_PROGRESS_FETCH_SERVER_LIST, 1.0f);
}

}  // namespace
