// The update phase end to end: the update manager driving the real downloader against the
// scripted HTTPS lines, on the virtual clock, through the loading screen's dialogs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "cslib/utility/Format.h"
#include "engine/core/Application.h"
#include "engine/storage/StorageSpace.h"
#include "engine/storage/StoredSettings.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/download/CLRAssetDownloader.h"
#include "launcher/manifest/CLRManifest.h"
#include "launcher/version/CLRConfig.h"
#include "launcher/version/CLRUpdateMgr.h"
#include "tests/launcher/support/UpdateFlowFixture.h"

namespace {

namespace fs = std::filesystem;

// Drives the whole update phase against a scripted server and records what can only be seen while
// it runs. A test first lays out the disk and maps the replies, then calls StartManager and waits
// for completion or a dialog. Meanwhile a handler on the Update stage samples the downloader each
// frame into the fields below, which the test reads afterwards. Disk contents, request counts and
// log lines are checked directly. The disk, package and server replies must be in place before
// StartManager, because the manager works from them.
class LauncherUpdateFlowTest : public LauncherTest::UpdateFlowFixture {
protected:
    void SetUp() override
    {
        UpdateFlowFixture::SetUp();
        // Registered after the base SetUp, so it runs within the player loop that the fixture
        // prepares. Sampling per frame is needed because settings and files seen at the end no
        // longer show the order in which they changed.
        Engine::PlayerLoop::Instance().AddStageHandler(
            Engine::FrameStage::Update, CSLib::Utility::Delegate<>(this, [this] {
                // The manager is null until StartManager, and its downloader may be null as well,
                // so frames outside a download add no samples.
                const CLRAssetDownloader* downloader = manager ? manager->mAssetDownloader.get() : nullptr;
                if (downloader != nullptr) {
                    fills.push_back(ProgressFill());
                    maxInFlight = std::max(maxInFlight, downloader->DownloadsInFlight());
                    // Latches on the first frame with an open transfer. The two values below are a
                    // snapshot of that moment and later frames must not overwrite them.
                    if (downloader->DownloadsInFlight() > 0 && !sawTransfer) {
                        sawTransfer = true;
                        confirmDownloadAtFirstTransfer = StoredConfirmDownload();
                        // True when none of the listed files is left on disk. With an empty list
                        // this holds trivially, so a test has to fill `deleted` before starting
                        // the manager for the result to mean something.
                        deletedBeforeFirstTransfer =
                            std::none_of(deleted.begin(), deleted.end(),
                                         [this](const std::string& name) { return Exists(KodexFile(name)); });
                    }
                }
            }));
    }

    // An installation brought up to `csVersion` earlier: its version file, configuration,
    // assembly manifest and the files themselves.
    void Installed(const std::string& csVersion, const Files& files)
    {
        WriteFile(InP("game_ver.txt"), "1.2.0+10");
        WriteFile(InP("AppConfig.txt"), LocalConfig(csVersion, "m" + csVersion));
        std::string manifest;
        for (const auto& [name, body] : files) {
            manifest += ManifestLine(name, csVersion, body);
            WriteFile(KodexFile(name), body);
        }
        WriteFile(InP("KodexManifest.txt"), manifest);
    }

    // Opens the settings file anew, so it reports what has reached the disk rather than a value
    // held in memory. A missing key reads as 0, which is how the tests recognise that the key was
    // deleted.
    int StoredConfirmDownload()
    {
        Engine::StoredSettings reread((Root() / "settings.json").string());
        return reread.HasKey(CLRUpdateMgr::kConfirmDownloadKey) ? reread.GetInt(CLRUpdateMgr::kConfirmDownloadKey) : 0;
    }

    // Sorted so that tests compare the set of recorded names without depending on the order in
    // which records were written.
    std::vector<std::string> LocalManifestNames() const
    {
        std::vector<std::string> names;
        for (const CLRUpdateObject& record : CLRManifest::ParseManifest(InP("KodexManifest.txt")).assets) {
            names.push_back(record.name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // The bar's fill in every frame a downloader runs.
    std::vector<float> fills;
    // Highest number of open transfers seen at a frame sample; a peak that rises and falls within
    // one frame would not show here.
    std::size_t maxInFlight = 0;
    int confirmDownloadAtFirstTransfer = 0;
    bool sawTransfer = false;
    bool deletedBeforeFirstTransfer = false;
    // Input rather than result: names the test expects to be removed, read by the frame handler at
    // the first transfer.
    std::vector<std::string> deleted;
};

// Does not call Installed, so P starts without a configuration or manifest. Package and server
// describe identical bodies under version 35, so the comparison yields 0 bytes to fetch, yet the
// version and digest must still be recorded locally.
TEST_F(LauncherUpdateFlowTest, FirstStartComparesThePackagedManifestAndFindsNothingToFetch)
{
    const Files packaged = {{"game.dll", "packaged game"}, {"base.dll", "packaged base"}};
    std::string packagedManifest;
    for (const auto& [name, body] : packaged) {
        packagedManifest += ManifestLine(name, "35", body);
    }
    OpenGamePackage("1.2.0+10", packagedManifest);
    MapConfig(RemoteConfig("35", "m35"));
    MapKodex(1, "35", packaged);

    StartManager();
    ASSERT_TRUE(Completed());
    // The local record was empty, so the manifests were compared although nothing changed; the
    // seeded manifest describes the package's copies, which P does not hold.
    EXPECT_EQ(server->RequestCount(ManifestPath(1, "35")), 1);
    EXPECT_EQ(server->RequestCount(KodexPath(1, "35", "game.dll")), 0);
    EXPECT_TRUE(Logged("热更新> 检查Kodex 大小0"));
    EXPECT_TRUE(Logged("资源热更新 > 没有更新！"));
    EXPECT_EQ(CLRUpdateMgr::clrSize, 0);
    ASSERT_TRUE(CLRConfig::ParseLocalAppConfig(ReadFile(InP("AppConfig.txt"))));
    EXPECT_EQ(CLRConfig::LocalAppConfigData().CSVersion, "35");
    EXPECT_EQ(CLRConfig::LocalAppConfigData().CSMD5, "m35");
}

// Twelve remote files: three unchanged, three changed and six new, so nine are fetched. Three
// installed files are missing from the remote list and must go.
TEST_F(LauncherUpdateFlowTest, ADozenFilesWithDeletionsAtMostFiveAtOnceDeletionsFirst)
{
    Installed("34", {{"keep1.dll", "k1"},
                     {"keep2.dll", "k2"},
                     {"keep3.dll", "k3"},
                     {"chg1.dll", "old1"},
                     {"chg2.dll", "old2"},
                     {"chg3.dll", "old3"},
                     {"del1.dll", "d1"},
                     {"del2.dll", "d2"},
                     {"del3.dll", "d3"}});
    deleted = {"del1.dll", "del2.dll", "del3.dll"};
    OpenGamePackage("1.2.0+10");
    MapConfig(RemoteConfig("35", "m35"));
    Files remote = {{"keep1.dll", "k1"},     {"keep2.dll", "k2"},     {"keep3.dll", "k3"},
                    {"chg1.dll", "new one"}, {"chg2.dll", "new two"}, {"chg3.dll", "new three"}};
    for (int i = 1; i <= 6; ++i) {
        remote.emplace_back("sub/new" + std::to_string(i) + ".dll",
                            std::string(1000 + 100 * i, static_cast<char>('a' + i)));
    }
    // The keep files are listed under version 34's digests but served from version 35's folder.
    MapKodex(1, "35", remote);
    // Every reply waits for the test, so the transfers are all open at once.
    for (const auto& [name, body] : remote) {
        server->Hold(KodexPath(1, "35", name));
    }
    // Counts the requests currently waiting at the server over all twelve paths, so an unwanted
    // request for a keep file would be counted too.
    const auto held = [&] {
        int total = 0;
        for (const auto& [name, body] : remote) {
            total += server->HeldCount(KodexPath(1, "35", name));
        }
        return total;
    };
    std::int64_t fetchBytes = 0;
    // Starts at 3 to skip the keep files. The changed bodies have 7 + 7 + 9 = 23 bytes and the new
    // ones 1100 to 1600, together 8100, which makes 8123 bytes to fetch.
    for (std::size_t i = 3; i < remote.size(); ++i) {
        fetchBytes += static_cast<std::int64_t>(remote[i].second.size());
    }

    StartManager();
    ASSERT_TRUE(RunUntil([&] { return held() == 5; }));
    // Reaching five does not prove a limit; the extra frames give a sixth request the chance to
    // appear while no reply can free a slot.
    RunFrames(20);
    EXPECT_EQ(held(), 5);  // no sixth transfer while five are open
    // Releases every path, including those not requested yet: five of the nine fetches are open
    // here and the other four must not get stuck when their turn comes.
    for (const auto& [name, body] : remote) {
        server->Release(KodexPath(1, "35", name));
    }
    ASSERT_TRUE(Completed());

    for (const auto& [name, body] : remote) {
        EXPECT_EQ(ReadFile(KodexFile(name)), body) << name;
    }
    for (const std::string& name : deleted) {
        EXPECT_FALSE(Exists(KodexFile(name))) << name;
    }
    for (const char* name : {"keep1.dll", "keep2.dll", "keep3.dll"}) {
        EXPECT_EQ(server->RequestCount(KodexPath(1, "35", name)), 0) << name;
    }
    EXPECT_TRUE(sawTransfer);
    EXPECT_TRUE(deletedBeforeFirstTransfer);
    EXPECT_EQ(maxInFlight, 5u);
    std::vector<std::string> expected;
    // The final manifest has to list the unchanged files as well as the fetched ones, and none of
    // the deleted ones.
    for (const auto& [name, body] : remote) {
        expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(LocalManifestNames(), expected);
    EXPECT_FALSE(Exists(InP("tempKodexManifest.txt")));
    EXPECT_TRUE(Logged("热更新> Kodex有更新,开始更新！" + std::to_string(fetchBytes)));
    EXPECT_TRUE(Logged("热更新> 更新开始"));
    EXPECT_TRUE(Logged("热更新> 更新结束"));
    EXPECT_EQ(CLRUpdateMgr::totalSize, fetchBytes);
    // Saved when the download starts, deleted when the phase ends.
    EXPECT_EQ(confirmDownloadAtFirstTransfer, 1);
    EXPECT_EQ(StoredConfirmDownload(), 0);
    ASSERT_TRUE(CLRConfig::ParseLocalAppConfig(ReadFile(InP("AppConfig.txt"))));
    EXPECT_EQ(CLRConfig::LocalAppConfigData().CSVersion, "35");
}

TEST_F(LauncherUpdateFlowTest, ACorruptFileOnLineOneIsFetchedFromLineTwoAfterRetry)
{
    Installed("34", {{"game.dll", "old"}});
    OpenGamePackage("1.2.0+10");
    MapConfig(RemoteConfig("35", "m35"));
    const Files remote = {{"game.dll", "the new game"}, {"base.dll", "the new base"}};
    MapKodex(1, "35", remote);
    MapKodex(2, "35", remote);
    server->Map(KodexPath(1, "35", "game.dll"), TestSupport::Reply("the new gamf"));

    StartManager();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(DialogMessage(), CLRUpdateString::APP_DOWNLOAD_RETRY);
    EXPECT_EQ(DialogTitle(), CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT);
    EXPECT_EQ(OkLabel(), "重试");
    EXPECT_EQ(CancelLabel(), "退出");
    EXPECT_EQ(CLRUpdateMgr::s_SelectedCDN, Line(2));
    // The stored value is 2 once a failure has been met, against 1 when a download starts, and the
    // key is gone after completion.
    EXPECT_EQ(StoredConfirmDownload(), 2);
    // The installed file stays until a verified one replaces it.
    EXPECT_EQ(ReadFile(KodexFile("game.dll")), "old");

    ASSERT_TRUE(PressOk());
    ASSERT_TRUE(Completed());
    EXPECT_EQ(ReadFile(KodexFile("game.dll")), "the new game");
    EXPECT_EQ(ReadFile(KodexFile("base.dll")), "the new base");
    EXPECT_EQ(server->RequestCount(KodexPath(2, "35", "game.dll")), 1);
    EXPECT_EQ(server->RequestCount(KodexPath(2, "35", "base.dll")), 0);
    EXPECT_EQ(StoredConfirmDownload(), 0);
}

TEST_F(LauncherUpdateFlowTest, AnInterruptedRunResumesFromItsJournal)
{
    Installed("34", {{"a.dll", "old a"}, {"b.dll", "old b"}, {"c.dll", "old c"}});
    const Files remote = {{"a.dll", "new a"}, {"b.dll", "new b"}, {"c.dll", "new c"}};
    // The killed run had fetched a and b: they are on disk and in its journal.
    WriteFile(KodexFile("a.dll"), "new a");
    WriteFile(KodexFile("b.dll"), "new b");
    // One line per finished file with tab-separated fields, the name first and the digest second.
    // c.dll is left out, so it still has to be fetched.
    WriteFile(InP("tempKodexManifest.txt"), "a.dll\t" + CSLib::Security::CMd5::EncodeString("new a") + "\t2\nb.dll\t" +
                                                CSLib::Security::CMd5::EncodeString("new b") + "\t2\n");
    OpenGamePackage("1.2.0+10");
    MapConfig(RemoteConfig("35", "m35"));
    MapKodex(1, "35", remote);

    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_EQ(server->RequestCount(KodexPath(1, "35", "a.dll")), 0);
    EXPECT_EQ(server->RequestCount(KodexPath(1, "35", "b.dll")), 0);
    EXPECT_EQ(server->RequestCount(KodexPath(1, "35", "c.dll")), 1);
    for (const auto& [name, body] : remote) {
        EXPECT_EQ(ReadFile(KodexFile(name)), body) << name;
    }
    // Only "new c" with its 5 bytes is counted; without the journal all three files would be,
    // giving 15.
    EXPECT_TRUE(Logged("热更新> 检查Kodex 大小5"));
    EXPECT_FALSE(Exists(InP("tempKodexManifest.txt")));
    EXPECT_EQ(LocalManifestNames(), (std::vector<std::string>{"a.dll", "b.dll", "c.dll"}));
}

TEST_F(LauncherUpdateFlowTest, TooLittleFreeSpaceEndsInTheStorageDialog)
{
    Installed("34", {});
    OpenGamePackage("1.2.0+10");
    MapConfig(RemoteConfig("35", "m35"));
    // 2097162 bytes, a little over the 1048576 made available below. The dialog shows this as
    // 2.0MB while the log gives the exact byte count.
    const std::string big(2 * 1048576 + 10, 'x');
    MapKodex(1, "35", {{"big.dll", big}});
    Engine::StorageSpace::SetOverrideMiB(1);

    StartManager();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(DialogMessage(), CSLib::Utility::Format(CLRUpdateString::APP_NO_ENOUGH_SPACE, "2.0MB"));
    EXPECT_EQ(DialogTitle(), CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT);
    // The dialog leaves one visible button, the cancel button labelled as confirmation, and
    // pressing it quits.
    EXPECT_FALSE(OkVisible());
    EXPECT_EQ(OkLabel(), "取消");
    EXPECT_EQ(CancelLabel(), "确认");
    EXPECT_FALSE(ProgressVisible());
    EXPECT_TRUE(Logged("热更新> 设备存储空间不足" + std::to_string(big.size())));
    // Extra frames while the dialog is open, so that a download started behind it would show in
    // the request count.
    RunFrames(10);
    EXPECT_EQ(server->RequestCount(KodexPath(1, "35", "big.dll")), 0);
    EXPECT_EQ(completions, 0);
    ASSERT_TRUE(PressCancel());
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
}

// Free space is compared in bytes: an update under one MiB needs its bytes free as well.
TEST_F(LauncherUpdateFlowTest, AnUpdateUnderAMebibyteStillNeedsItsBytesFree)
{
    struct Case {
        std::int64_t freeMiB;
        bool fits;
    };
    // One byte less than a MiB. Counted in whole MiB it would round down to 0 and seem to fit in 0
    // free; in bytes it does not fit in 0 but does fit in 1048576.
    const std::string body(1048575, 'y');
    for (const Case& each : {Case{0, false}, Case{1, true}}) {
        SCOPED_TRACE(each.freeMiB);
        // Gives each case a fresh environment. The framework has already called SetUp once and
        // calls TearDown once at the end, so tearing down first keeps the calls paired.
        TearDown();
        SetUp();
        Installed("34", {});
        OpenGamePackage("1.2.0+10");
        MapConfig(RemoteConfig("35", "m35"));
        MapKodex(1, "35", {{"almost.dll", body}});
        Engine::StorageSpace::SetOverrideMiB(each.freeMiB);

        StartManager();
        if (each.fits) {
            ASSERT_TRUE(Completed());
            EXPECT_EQ(ReadFile(KodexFile("almost.dll")), body);
            EXPECT_TRUE(Logged("热更新> Kodex有更新,开始更新！1048575"));
        } else {
            ASSERT_TRUE(DialogShown());
            // 1048575 / 1024 is 1023.999, which rounds to 1024.0 at one decimal; the size stays in
            // KB because it is below one MiB.
            EXPECT_EQ(DialogMessage(), CSLib::Utility::Format(CLRUpdateString::APP_NO_ENOUGH_SPACE, "1024.0KB"));
            EXPECT_TRUE(Logged("热更新> 设备存储空间不足1048575"));
            EXPECT_EQ(server->RequestCount(KodexPath(1, "35", "almost.dll")), 0);
        }
    }
}

// A version that only removes files downloads nothing and still removes them, before the new
// version is recorded (the loader would otherwise keep preferring the stale files in P).
TEST_F(LauncherUpdateFlowTest, AVersionThatOnlyRemovesFilesRemovesThem)
{
    // game.dll has the same body in both versions, so it counts as unchanged although its record
    // moves from version 34 to 35.
    Installed("34", {{"game.dll", "game"}, {"gone1.dll", "g1"}, {"sub/gone2.dll", "g2"}});
    OpenGamePackage("1.2.0+10");
    MapConfig(RemoteConfig("35", "m35"));
    MapKodex(1, "35", {{"game.dll", "game"}});

    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_FALSE(Exists(KodexFile("gone1.dll")));
    EXPECT_FALSE(Exists(KodexFile("sub/gone2.dll")));
    EXPECT_EQ(ReadFile(KodexFile("game.dll")), "game");
    EXPECT_EQ(LocalManifestNames(), (std::vector<std::string>{"game.dll"}));
    EXPECT_EQ(server->RequestCount(KodexPath(1, "35", "game.dll")), 0);
    // Nothing to fetch, but the run still ends with the update-finished message, since there were
    // deletions to carry out.
    EXPECT_TRUE(Logged("热更新> 检查Kodex 大小0"));
    EXPECT_TRUE(Logged("热更新> 更新结束"));
    ASSERT_TRUE(CLRConfig::ParseLocalAppConfig(ReadFile(InP("AppConfig.txt"))));
    EXPECT_EQ(CLRConfig::LocalAppConfigData().CSVersion, "35");
}

// The bar shows the verified share of the bytes this run fetches: a large file already present
// does not hold it near 0 until the game is entered.
TEST_F(LauncherUpdateFlowTest, TheBarFillsWithTheFilesThisRunFetches)
{
    const std::string present(400000, 'p');
    Installed("34", {{"present.dll", present}});
    OpenGamePackage("1.2.0+10");
    MapConfig(RemoteConfig("35", "m35"));
    Files remote = {{"present.dll", present}};
    for (int i = 1; i <= 8; ++i) {
        // Sizes run from 2000 to 16000 bytes, 72000 in total. Measured against all 472000 bytes of
        // the version, the bar would stop at about 0.15.
        remote.emplace_back("new" + std::to_string(i) + ".dll", std::string(2000 * i, static_cast<char>('a' + i)));
    }
    MapKodex(1, "35", remote);

    StartManager();
    ASSERT_TRUE(Completed());
    ASSERT_FALSE(fills.empty());
    EXPECT_FLOAT_EQ(fills.front(), 0.0f);
    // Equal neighbours are allowed, since many frames verify nothing new; a single step backwards
    // fails the check.
    EXPECT_TRUE(std::ranges::is_sorted(fills));
    // Full when the phase ends, not held at the share of the files already present.
    EXPECT_FLOAT_EQ(ProgressFill(), 1.0f);
}

TEST_F(LauncherUpdateFlowTest, APathTraversingManifestNameIsDropped)
{
    Installed("34", {});
    OpenGamePackage("1.2.0+10");
    MapConfig(RemoteConfig("35", "m35"));
    MapKodex(1, "35", {{"ok.dll", "fine"}});
    // The first name climbs two levels; the third goes down into sub and up twice, so it ends one
    // level above the asset folder although it does not begin with dots. The good entry sits
    // between them to show that a dropped line does not stop the parsing.
    const std::string manifest = ManifestLine("../../evil.dll", "35", "evil") + ManifestLine("ok.dll", "35", "fine") +
                                 ManifestLine("sub/../../up.dll", "35", "up");
    // Replaces the manifest that MapKodex generated; the mapping for ok.dll itself stays in use.
    server->Map(ManifestPath(1, "35"), TestSupport::Reply(manifest));

    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_EQ(ReadFile(KodexFile("ok.dll")), "fine");
    EXPECT_EQ(server->TotalRequests(), 1 + 1 + 1);  // configuration, manifest, ok.dll
    EXPECT_FALSE(Exists(InP("evil.dll")));
    EXPECT_FALSE(Exists(InP("assets/up.dll")));
    EXPECT_FALSE(Exists((Root() / "evil.dll").string()));
    // One error per dropped line, naming the line and the name.
    const std::vector<std::string>& errors = Log().errors;
    ASSERT_EQ(errors.size(), 2u) << testing::PrintToString(errors);
    const std::string dropped =
        "热更新> 清单条目已忽略（文件名可能离开资源目录）：" + server->HostAndPath(ManifestPath(1, "35"));
    // Pairs an index into the errors with the expected ending. The line numbers are 1 and 3
    // because accepted lines count too. Only the start and end of each message are compared.
    for (const auto& [line, text] : {std::pair{0, " 第1行 ../../evil.dll"}, std::pair{1, " 第3行 sub/../../up.dll"}}) {
        EXPECT_TRUE(errors[line].starts_with(dropped)) << errors[line];
        EXPECT_TRUE(errors[line].ends_with(text)) << errors[line];
    }
    EXPECT_EQ(LocalManifestNames(), (std::vector<std::string>{"ok.dll"}));
}

TEST_F(LauncherUpdateFlowTest, AFailedPreviewSwitchesTheLineAndContinueDownloadsFromLineOneAgain)
{
    Installed("34", {});
    OpenGamePackage("1.2.0+10");
    MapConfig(RemoteConfig("35", "m35"));
    const Files remote = {{"game.dll", "the game"}};
    MapKodex(1, "35", remote);
    MapKodex(2, "35", remote);
    server->Map(ManifestPath(1, "35"), TestSupport::Reply("gone").WithStatus(404));

    StartManager();
    ASSERT_TRUE(DialogShown());
    // The manifest is requested three times on the same line before the dialog appears and the
    // selected line changes.
    EXPECT_EQ(server->RequestCount(ManifestPath(1, "35")), 3);
    EXPECT_EQ(DialogMessage(), CLRUpdateString::APP_DOWNLOAD_COMMON_ERROR);
    EXPECT_EQ(OkLabel(), "继续");
    EXPECT_EQ(CancelLabel(), "取消");
    EXPECT_FALSE(ProgressVisible());
    EXPECT_TRUE(Logged("热更新> 下载失败"));
    EXPECT_TRUE(Logged("热更新> 网络错误"));
    EXPECT_EQ(CLRUpdateMgr::s_SelectedCDN, Line(2));
    EXPECT_EQ(StoredConfirmDownload(), 2);

    ASSERT_TRUE(PressOk());
    ASSERT_TRUE(Completed());
    EXPECT_EQ(server->RequestCount(ManifestPath(2, "35")), 1);
    EXPECT_EQ(server->RequestCount(KodexPath(1, "35", "game.dll")), 1);
    EXPECT_EQ(server->RequestCount(KodexPath(2, "35", "game.dll")), 0);
    // Continuing repeats the preview without fetching the remote configuration a second time.
    EXPECT_EQ(server->RequestCount(ConfigPath()), 1);
    EXPECT_EQ(ReadFile(KodexFile("game.dll")), "the game");
}

// No manifest is mapped on any line, so the preview cannot succeed. Cancelling must request the
// quit without reporting the phase as completed.
TEST_F(LauncherUpdateFlowTest, CancelAfterAFailedPreviewQuits)
{
    Installed("34", {});
    OpenGamePackage("1.2.0+10");
    MapConfig(RemoteConfig("35", "m35"));
    StartManager();
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(DialogMessage(), CLRUpdateString::APP_DOWNLOAD_COMMON_ERROR);
    ASSERT_TRUE(PressCancel());
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
    EXPECT_EQ(completions, 0);
}

}  // namespace
