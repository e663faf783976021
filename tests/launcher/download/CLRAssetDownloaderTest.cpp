#include "launcher/download/CLRAssetDownloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/net/WebRequestManager.h"
#include "engine/storage/StoredSettings.h"
#include "launcher/boot/CLRUpdateString.h"
#include "tests/launcher/support/DownloaderFixture.h"

namespace {

using LauncherTest::Asset;

class CLRAssetDownloaderTest : public LauncherTest::DownloaderFixture {
protected:
    bool ErrorLogged(const std::string& text) const
    {
        const auto& errors = const_cast<CLRAssetDownloaderTest*>(this)->Log().errors;
        return std::ranges::any_of(errors,
                                   [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
};

std::vector<Asset> Numbered(const std::string& prefix, int count, const std::string& tag)
{
    std::vector<Asset> assets;
    for (int i = 0; i < count; ++i) {
        assets.push_back(
            {prefix + std::to_string(i) + ".dll", tag + " content of " + std::to_string(i) + std::string(2000, 'x')});
    }
    return assets;
}

TEST(CLRAssetDownloaderStatics, DisplaySizesAndTimeouts)
{
    EXPECT_EQ(CLRAssetDownloader::GetDisplaySizeStr(1048576.0f), "1024.0KB");
    EXPECT_EQ(CLRAssetDownloader::GetDisplaySizeStr(1572864.0f), "1.5MB");
    EXPECT_EQ(CLRAssetDownloader::GetDisplaySizeStr(512.0f), "0.5KB");

    struct Case {
        std::int64_t size;
        std::int32_t first;
        std::int32_t later;
    };
    const Case cases[] = {
        {5 * 1048576, 150, 250},    {100 * 1024, 60, 120},    {0, 60, 120},
        {2 * 1048576 - 1, 60, 120}, {10 * 1048576, 300, 500},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(CLRAssetDownloader::DownloadTimeout(each.size, true), each.first) << each.size;
        EXPECT_EQ(CLRAssetDownloader::DownloadTimeout(each.size, false), each.later) << each.size;
    }
    const std::vector<int>* absent = nullptr;
    const std::vector<int> some{1, 2, 3};
    EXPECT_TRUE(CLRAssetDownloader::CloneList(absent).empty());
    EXPECT_EQ(CLRAssetDownloader::CloneList(&some), some);
}

TEST_F(CLRAssetDownloaderTest, EqualManifestsPreviewZeroAndRewriteTheSameManifest)
{
    const std::vector<Asset> assets{{"a.dll", "alpha"}, {"sub/b.dll", "beta", "1"}};
    Serve("/line1", assets);
    Install(assets);

    Preview();
    ASSERT_TRUE(RunUntil([&] { return previewSize.has_value() || failures > 0; }));
    EXPECT_EQ(previewSize, 0);
    EXPECT_EQ(downloader->TotalUpSize(), 9);

    downloader = MakeDownloader();
    StartFull();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(ReadLocalManifest(), Dictionary(assets));
    EXPECT_FALSE(std::filesystem::exists(Journal()));
    EXPECT_EQ(server.Count(FilePath("/line1", assets[0])), 0);
    EXPECT_EQ(server.Count(FilePath("/line1", assets[1])), 0);
    // The remote manifest's address defeats caches with a time stamp, so the path is queried once per run.
    EXPECT_EQ(server.Count(ManifestPath("/line1")), 2);
}

TEST_F(CLRAssetDownloaderTest, NamesThatAreNotPlainInAnAddressAreFetchedUnderTheirOwnName)
{
    const std::vector<Asset> assets{{"a b.dll", "space"},    {"x#y.dll", "hash"},        {"q?.dll", "question"},
                                    {"100%.dll", "percent"}, {"数据/表.dll", "letters"}, {"v+1;=.dll", "marks"}};
    Serve("/line1", assets);

    StartFull();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    for (const Asset& asset : assets) {
        SCOPED_TRACE(asset.name);
        EXPECT_EQ(server.Count(FilePath("/line1", asset)), 1);
        EXPECT_EQ(ReadFile(LocalPath(asset.name)), asset.content);
    }
}

TEST_F(CLRAssetDownloaderTest, DozenFilesAtMostFiveAtOnceAndDeletionsFirst)
{
    const std::vector<Asset> stale = Numbered("stale", 4, "old");
    const std::vector<Asset> fresh = Numbered("fresh", 12, "new");
    Install(stale);
    Serve("/line1", fresh);
    for (const Asset& asset : fresh) {
        server.Hold(FilePath("/line1", asset));
    }
    std::atomic<int> staleLeftAtFirstFile{-1};
    server.OnRequest([&](const std::string& path) {
        if (path.find("fresh") != std::string::npos && staleLeftAtFirstFile.load() < 0) {
            int left = 0;
            for (const Asset& asset : stale) {
                left += std::filesystem::exists(LocalPath(asset.name)) ? 1 : 0;
            }
            staleLeftAtFirstFile = left;
        }
    });
    int mostInFlight = 0;
    // Frames that ended with a free slot while files were still waiting: a finished transfer
    // hands its slot on in the frame it ends.
    int framesWithIdleSlot = 0;
    const auto watch = [&] {
        const int inFlight = static_cast<int>(downloader->DownloadsInFlight());
        const int unfinished = static_cast<int>(fresh.size() - downloader->DownloadedAssetList().size());
        mostInFlight = std::max(mostInFlight, inFlight);
        if (mostInFlight > 0 && successes == 0 && inFlight != std::min(5, unfinished)) {
            ++framesWithIdleSlot;
        }
    };
    const auto freshRequests = [&] {
        return std::ranges::count_if(server.Requests(),
                                     [](const std::string& path) { return path.find("fresh") != std::string::npos; });
    };
    StartFull();
    // Every reply waits: five transfers open, and frames go by without a sixth.
    ASSERT_TRUE(RunUntil([&] {
        watch();
        return server.Held() == 5;
    }));
    int frames = 0;
    ASSERT_TRUE(RunUntil([&] {
        watch();
        return ++frames == 20;
    }));
    EXPECT_EQ(server.Held(), 5);
    EXPECT_EQ(freshRequests(), 5);
    for (const Asset& asset : fresh) {
        server.Release(FilePath("/line1", asset));
    }
    ASSERT_TRUE(RunUntil([&] {
        watch();
        return successes + failures > 0;
    }));
    EXPECT_EQ(framesWithIdleSlot, 0);
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(server.MostAtOnce(), 5);
    EXPECT_EQ(mostInFlight, 5);
    EXPECT_EQ(staleLeftAtFirstFile.load(), 0);
    for (const Asset& asset : fresh) {
        EXPECT_EQ(ReadFile(LocalPath(asset.name)), asset.content) << asset.name;
        EXPECT_EQ(server.Count(FilePath("/line1", asset)), 1) << asset.name;
        EXPECT_FALSE(std::filesystem::exists(LocalPath(asset.name) + ".clrpart"));
    }
    for (const Asset& asset : stale) {
        EXPECT_FALSE(std::filesystem::exists(LocalPath(asset.name))) << asset.name;
    }
    EXPECT_EQ(Sorted(ReadLocalManifest()), Sorted(Dictionary(fresh)));
    EXPECT_EQ(downloader->DownloadedAssetList().size(), fresh.size());
    EXPECT_FALSE(std::filesystem::exists(Journal()));
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.front().progress, 0.0f);
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].speed, -1);
        EXPECT_LE(progress[i].downloaded, progress[i].total);
        if (i > 0) {
            EXPECT_GE(progress[i].progress, progress[i - 1].progress);
        }
    }
}

TEST_F(CLRAssetDownloaderTest, CorruptFileRetriesOnLineTwoAfterTheDialog)
{
    const Asset oldFile{"game.dll", "installed bytes", "1"};
    const Asset newFile{"game.dll", "release two bytes"};
    const Asset other{"other.dll", "other bytes"};
    Install({oldFile});
    Serve("/line1", {newFile, other});
    server.Put(FilePath("/line1", newFile), "release two bytez");  // same size, wrong digest
    Serve("/line2", {newFile, other});
    Engine::StoredSettings::Instance().SetInt(CLRUpdateMgr::kConfirmDownloadKey, 1);

    StartFull();
    ASSERT_TRUE(RunUntil([&] { return DialogOpen(); }));
    EXPECT_EQ(DialogMessage(), CLRUpdateString::APP_DOWNLOAD_RETRY);
    EXPECT_EQ(DialogTitle(), CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT);
    EXPECT_EQ(OkLabel(), "重试");
    EXPECT_EQ(CancelLabel(), "退出");
    EXPECT_TRUE(ProgressVisible());
    // A wrong body is not fetched again before the user answers.
    RunFrames(30);
    EXPECT_EQ(server.Count(FilePath("/line1", newFile)), 1);
    EXPECT_EQ(ReadFile(LocalPath("game.dll")), oldFile.content);
    EXPECT_FALSE(std::filesystem::exists(LocalPath("game.dll") + ".clrpart"));
    EXPECT_EQ(CLRUpdateMgr::s_SelectedCDN, CLRConsts::serverCdn2());
    EXPECT_EQ(downloader->RemoteBasePath(), CLRConsts::serverCdn2() + "/Kodex/");
    EXPECT_EQ(Engine::StoredSettings::Instance().GetInt(CLRUpdateMgr::kConfirmDownloadKey), 2);
    EXPECT_TRUE(downloader->IsPause());

    ASSERT_TRUE(PressOk());
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(server.Count(FilePath("/line2", newFile)), 1);
    EXPECT_EQ(server.Count(FilePath("/line2", other)), 0);
    EXPECT_EQ(ReadFile(LocalPath("game.dll")), newFile.content);
    EXPECT_EQ(ReadLocalManifest().Count(), 2u);
    EXPECT_EQ(*ReadLocalManifest().Find("game.dll"), newFile.Record());
}

TEST_F(CLRAssetDownloaderTest, RetryDialogCancelQuits)
{
    Serve("/line1", {{"a.dll", "alpha"}});
    server.Put(FilePath("/line1", {"a.dll", "alpha"}), "", 404);
    StartFull();
    ASSERT_TRUE(RunUntil([&] { return DialogOpen(); }));
    // Every attempt of the job was made before the file waits for the user.
    EXPECT_EQ(server.Count(FilePath("/line1", {"a.dll", "alpha"})), 3);
    ASSERT_TRUE(PressCancel());
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
}

TEST_F(CLRAssetDownloaderTest, TimeoutsGrowAfterTheFirstAttempt)
{
    // Sizes the records announce; the server refuses the files, so every attempt is made.
    const CLRUpdateObject big{"big.dll", std::string(32, 'A'), "2", 5 * 1048576};
    const CLRUpdateObject small{"small.dll", std::string(32, 'B'), "2", 100 * 1024};
    CLRAssetDictionary remote;
    remote.Set(big);
    remote.Set(small);
    server.Put(ManifestPath("/line1"), CLRManifest::ManifestText(remote));
    downloader->SetShowComfirm(false);
    StartFull();
    ASSERT_TRUE(RunUntil([&] {
        return server.Count("/line1/Kodex/version_2/big.dll") == 3 &&
               server.Count("/line1/Kodex/version_2/small.dll") == 3 && downloader->DownloadsInFlight() == 0;
    }));
    const std::string bigUrl = server.Url("/line1/Kodex/version_2/big.dll");
    const std::string smallUrl = server.Url("/line1/Kodex/version_2/small.dll");
    EXPECT_EQ(CountLogged("开始下载资源， 大小：5.0MB， timeout :150 秒, url :" + bigUrl), 1);
    EXPECT_EQ(CountLogged("开始下载资源， 大小：5.0MB， timeout :250 秒, url :" + bigUrl), 2);
    EXPECT_EQ(CountLogged("开始下载资源， 大小：100.0KB， timeout :60 秒, url :" + smallUrl), 1);
    EXPECT_EQ(CountLogged("开始下载资源， 大小：100.0KB， timeout :120 秒, url :" + smallUrl), 2);
    // Without foreground mode the failed files wait silently.
    RunFrames(20);
    EXPECT_FALSE(DialogOpen());
    EXPECT_EQ(successes + failures, 0);
}

TEST_F(CLRAssetDownloaderTest, WithoutForegroundModeNothingIsDeleted)
{
    const Asset kept{"kept.dll", "kept"};
    const Asset stale{"stale.dll", "stale"};
    const Asset journaled{"journaled.dll", "fetched by a run for another version"};
    Install({kept, stale});
    WriteFile(LocalPath(journaled.name), journaled.content);
    WriteFile(Journal(), JournalLine(journaled, CLRFileState::Update));
    Serve("/line1", {kept});
    downloader->SetShowComfirm(false);
    StartFull();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    EXPECT_TRUE(std::filesystem::exists(LocalPath(stale.name)));
    EXPECT_TRUE(std::filesystem::exists(LocalPath(journaled.name)));
    EXPECT_EQ(ReadLocalManifest(), Dictionary({kept}));
}

TEST_F(CLRAssetDownloaderTest, FirstPackageFilterLeavesOtherFilesOut)
{
    OpenPackage({{"resources/FirstPackage.txt", "one.ab\r\ntwo.ab\n"}});
    CLRConsts::downloadWhilePlay = true;
    const std::vector<Asset> remote{{"one.ab", "1"}, {"two.ab", "22"}, {"three.ab", "333"}};
    Serve("/line1", remote);
    struct Case {
        bool isCLR;
        bool check;
        std::vector<std::string> expected;
        std::string line;
    };
    const Case cases[] = {
        // The trailing line feed leaves an empty line, which counts as a name too.
        {false, true, {"one.ab", "two.ab"}, "CLR首包检测: True 首包文件数量： 3"},
        {true, true, {"one.ab", "two.ab", "three.ab"}, "CLR首包检测: False 首包文件数量： 3"},
        {false, false, {"one.ab", "two.ab", "three.ab"}, "CLR首包检测: False 首包文件数量： 0"},
    };
    for (const Case& each : cases) {
        std::filesystem::remove_all(LocalBase());
        std::filesystem::remove(LocalManifest());
        successes = 0;
        downloader = MakeDownloader();
        downloader->isCLR = each.isCLR;
        downloader->SetCheckFirstPackage(each.check);
        StartFull();
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(successes, 1);
        EXPECT_TRUE(Logged(each.line)) << each.line;
        std::vector<std::string> names;
        for (const CLRUpdateObject& record : ReadLocalManifest()) {
            names.push_back(record.name);
        }
        std::ranges::sort(names);
        std::vector<std::string> expected = each.expected;
        std::ranges::sort(expected);
        EXPECT_EQ(names, expected) << each.line;
        EXPECT_EQ(std::filesystem::exists(LocalPath("three.ab")), each.expected.size() == 3) << each.line;
    }
}

TEST_F(CLRAssetDownloaderTest, AMalformedRemoteManifestEndsInTheFailCallbackAndSaysSo)
{
    server.Put(ManifestPath("/line1"), "a.dll\t2\tAB\tlots\n");
    for (int preview = 0; preview < 2; ++preview) {
        failures = 0;
        previewSize.reset();
        downloader = MakeDownloader();
        preview == 1 ? Preview() : StartFull();
        ASSERT_TRUE(RunUntil([&] { return failures > 0 || successes > 0 || previewSize.has_value(); }));
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(previewSize.has_value());
        EXPECT_TRUE(downloader->RemoteManifestMalformed());
        EXPECT_EQ(server.Count("/line1/Kodex/version_2/a.dll"), 0);
    }
    // A manifest that does not arrive is the network's failure, not a malformed one.
    server.Remove(ManifestPath("/line1"));
    failures = 0;
    downloader = MakeDownloader();
    Preview();
    ASSERT_TRUE(RunUntil([&] { return failures > 0; }));
    EXPECT_FALSE(downloader->RemoteManifestMalformed());
}

// An unreadable local manifest or journal is set aside, and the run goes on from what a fresh
// installation holds: a file in P is kept only when its digest proves it; the next run reads the
// new manifest and no journal.
TEST_F(CLRAssetDownloaderTest, AnUnreadableLocalManifestOrJournalIsSetAsideAndFilesInPAreVerifiedByDigest)
{
    const Asset same{"same.dll", "the remote bytes of same"};
    const Asset changed{"changed.dll", "the remote bytes of chan"};
    const Asset missing{"missing.dll", "not in P at all"};
    const Asset changedOnDisk{"changed.dll", "other bytes, equal size!"};
    ASSERT_EQ(changed.content.size(), changedOnDisk.content.size());
    struct Case {
        const char* what;
        std::string local;    // the local manifest's text (empty: a readable one naming the disk's files)
        std::string journal;  // the journal's text (empty: none)
    };
    const std::string badLocal = "same.dll\t1\tAB\t-3\n";
    const std::string badJournal = "same.dll\tAB\tFetched\n";
    const Case cases[] = {
        {"local size not a number", badLocal, ""},
        {"journal state unknown", "", badJournal},
        {"both", badLocal, badJournal},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.what);
        std::filesystem::remove_all(P());
        Serve("/line1", {same, changed, missing});
        const int sameBefore = server.Count(FilePath("/line1", same));
        const int changedBefore = server.Count(FilePath("/line1", changed));
        const int missingBefore = server.Count(FilePath("/line1", missing));
        // The disk as a killed run may leave it; a readable local manifest would vouch for
        // changed.dll by its size alone.
        Install({same, {changed.name, changedOnDisk.content}});
        CLRAssetDictionary vouching = Dictionary({same, changed});
        ASSERT_TRUE(CLRManifest::WriteManifest(vouching, LocalManifest()));
        if (!each.local.empty()) {
            WriteFile(LocalManifest(), each.local);
        }
        if (!each.journal.empty()) {
            WriteFile(Journal(), each.journal);
        }
        failures = 0;
        successes = 0;
        downloader = MakeDownloader();
        StartFull();
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(failures, 0);
        EXPECT_EQ(server.Count(FilePath("/line1", same)), sameBefore) << "a file whose digest proves it is not fetched";
        EXPECT_EQ(server.Count(FilePath("/line1", changed)), changedBefore + 1);
        EXPECT_EQ(server.Count(FilePath("/line1", missing)), missingBefore + 1);
        EXPECT_EQ(ReadFile(LocalPath(changed.name)), changed.content);
        EXPECT_EQ(Sorted(ReadLocalManifest()), Sorted(Dictionary({same, changed, missing})));
        if (!each.local.empty()) {
            EXPECT_EQ(ReadFile(LocalManifest() + ".unreadable"), each.local);
        }
        if (!each.journal.empty()) {
            EXPECT_EQ(ReadFile(Journal() + ".unreadable"), each.journal);
        }
        EXPECT_TRUE(ErrorLogged("无法读取，已移至"));
    }
}

// Sizes no file has (a hostile or broken manifest) must not overflow the totals.
TEST_F(CLRAssetDownloaderTest, HugeSizesSaturateTheTotals)
{
    const std::string most = std::to_string(INT64_MAX);
    const std::string remote = "a.dll\t2\tAA\t" + most + "\nb.dll\t2\tBB\t" + most + "\n";
    struct Case {
        const char* what;
        std::string local;
        std::int64_t preview;
    };
    const Case cases[] = {
        {"both to fetch", "", INT64_MAX},
        // Records without a file in P are the package's copies: present.
        {"both present", remote, 0},
        {"one present, one to fetch", "a.dll\t2\tAA\t" + most + "\n", INT64_MAX},
    };
    for (const Case& each : cases) {
        std::filesystem::remove(LocalManifest());
        if (!each.local.empty()) {
            WriteFile(LocalManifest(), each.local);
        }
        server.Put(ManifestPath("/line1"), remote);
        previewSize.reset();
        downloader = MakeDownloader();
        Preview();
        ASSERT_TRUE(RunUntil([&] { return previewSize.has_value() || failures > 0; })) << each.what;
        EXPECT_EQ(previewSize, each.preview) << each.what;
        EXPECT_EQ(downloader->TotalUpSize(), INT64_MAX) << each.what;
    }
}

TEST_F(CLRAssetDownloaderTest, MissingRemoteManifestThreeAttemptsThenFail)
{
    Preview();
    ASSERT_TRUE(RunUntil([&] { return failures > 0 || previewSize.has_value(); }));
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(server.Count(ManifestPath("/line1")), 3);
    EXPECT_TRUE(ErrorLogged("Kodex > 未找到远程更新清单， path: " + server.Url(ManifestPath("/line1")) + "?v="));
    EXPECT_TRUE(ErrorLogged("Kodex > 下载远程资源清单失败"));
}

TEST_F(CLRAssetDownloaderTest, MissingPathsFailThePreviewOnly)
{
    downloader->init("", LocalBase(), LocalManifest(), Journal(), "2", "m.txt", CLRAssetType::ab);
    Preview();
    EXPECT_EQ(failures, 1);
    StartFull();
    RunFrames(5);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(successes, 0);
    EXPECT_TRUE(ErrorLogged("下载初始化失败，请检查远程下载地址，本地保存地址和清单目录设置"));
}

TEST_F(CLRAssetDownloaderTest, NetworkDialogsPauseUntilConfirmed)
{
    const std::vector<Asset> assets = Numbered("f", 3, "n");
    Serve("/line1", assets);
    // The files stay in flight while the network changes under them.
    for (const Asset& asset : assets) {
        server.Hold(FilePath("/line1", asset));
    }
    StartFull();
    ASSERT_TRUE(RunUntil([&] { return server.Held() > 0; }));
    EXPECT_GT(downloader->DownloadsInFlight(), 0u);
    EXPECT_TRUE(downloader->NeedCheckWifiSwitch());

    Engine::NetworkStatus::SetOverride(Engine::Reachability::CarrierData);
    ASSERT_TRUE(RunUntil([&] { return DialogOpen(); }));
    EXPECT_EQ(DialogMessage(), CLRUpdateString::APP_DOWNLOAD_DATA_NETWORK);
    EXPECT_EQ(OkLabel(), "继续");
    EXPECT_EQ(CancelLabel(), "取消");
    EXPECT_TRUE(downloader->IsPause());
    ASSERT_TRUE(PressOk());
    EXPECT_FALSE(downloader->IsPause());
    EXPECT_FALSE(downloader->NeedCheckWifiSwitch());
    RunFrames(30);
    EXPECT_FALSE(DialogOpen());  // asked once per run

    Engine::NetworkStatus::SetOverride(Engine::Reachability::None);
    ASSERT_TRUE(RunUntil([&] { return DialogOpen(); }));
    EXPECT_EQ(DialogMessage(), CLRUpdateString::APP_DOWNLOAD_NO_NETWORK);
    ASSERT_TRUE(PressOk());
    // Still no network: asked again at the next watch.
    ASSERT_TRUE(RunUntil([&] { return DialogOpen(); }));
    Engine::NetworkStatus::SetOverride(Engine::Reachability::LocalAreaNetwork);
    ASSERT_TRUE(PressOk());
    EXPECT_EQ(successes + failures, 0);
    for (const Asset& asset : assets) {
        server.Release(FilePath("/line1", asset));
    }
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
}

TEST_F(CLRAssetDownloaderTest, ProgressWithSpeedAndWithNothingToCount)
{
    const Asset slow{"slow.dll", std::string(256 * 1024, 'z')};
    Serve("/line1", {slow});
    server.Trickle(FilePath("/line1", slow), 8 * 1024, std::chrono::milliseconds(15));
    downloader->showDownloadSpeed = true;
    StartFull();
    ASSERT_TRUE(RunToEnd());
    ASSERT_GT(progress.size(), 2u);
    EXPECT_TRUE(std::ranges::all_of(progress, [&](const ProgressReport& report) {
        return report.speed >= 0 && report.total == slow.Record().size && report.downloaded <= report.total &&
               report.progress >= 0.0f && report.progress <= 1.0f;
    }));
    // Bytes per second over the last interval (at least 0.1 s): never more than the whole body in
    // one interval, and not zero while the body trickles in.
    EXPECT_TRUE(std::ranges::any_of(progress, [](const ProgressReport& report) { return report.speed > 0; }));
    EXPECT_TRUE(
        std::ranges::all_of(progress, [&](const ProgressReport& report) { return report.speed <= report.total * 10; }));
    EXPECT_TRUE(std::ranges::any_of(progress, [](const ProgressReport& report) { return report.downloaded > 0; }));

    // Only deletions and nothing present: the fraction is whole, not a division by zero.
    Install({{"gone.dll", "gone"}});
    server.Put(ManifestPath("/line1"), "");
    successes = 0;
    progress.clear();
    downloader = MakeDownloader();
    StartFull();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    ASSERT_FALSE(progress.empty());
    EXPECT_FLOAT_EQ(progress.front().progress, 1.0f);
    EXPECT_EQ(progress.front().total, 0);
    EXPECT_EQ(progress.front().speed, -1);
    EXPECT_FALSE(std::filesystem::exists(LocalPath("gone.dll")));
    EXPECT_TRUE(ReadLocalManifest().Empty());
}

TEST_F(CLRAssetDownloaderTest, CancelAndReleaseDropTheCallbacks)
{
    const std::vector<Asset> assets = Numbered("f", 3, "n");
    Serve("/line1", assets);
    for (const Asset& asset : assets) {
        server.Hold(FilePath("/line1", asset));
    }
    int cancels = 0;
    downloader->Start(CLRAssetDownloader::DowloadFinish(this, [this] { ++successes; }), {},
                      CLRAssetDownloader::DowloadCancel(this, [&cancels] { ++cancels; }),
                      CLRAssetDownloader::DowloadFail(this, [this] { ++failures; }));
    ASSERT_TRUE(RunUntil([&] { return server.Held() > 0; }));
    downloader->Cancel();
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(downloader->DownloadsInFlight(), 0u);
    // The replies go out after the cancel; a transfer still open would finish and call back.
    for (const Asset& asset : assets) {
        server.Release(FilePath("/line1", asset));
    }
    ASSERT_TRUE(RunUntil([&] { return server.Held() == 0 && Engine::WebRequestManager::ActiveCount() == 0; }));
    RunFrames(60);
    EXPECT_EQ(successes + failures, 0);
    for (const Asset& asset : Numbered("f", 3, "n")) {
        EXPECT_FALSE(std::filesystem::exists(LocalPath(asset.name) + ".clrpart"));
    }
}

TEST_F(CLRAssetDownloaderTest, AudioFetchesTheForceManifestFirstAndGoesOnWithoutIt)
{
    const std::vector<Asset> assets{{"wake.ogg", "wake sound"}};
    Serve("/line1", assets);
    const std::string forcePath = "/line1/Kodex/version_2/" + CLRConsts::ForceAudioManifestName();
    struct Case {
        bool served;
        bool foreground;
        int forceRequests;
        int failuresExpected;
    };
    const Case cases[] = {{true, true, 1, 0}, {false, true, 3, 1}, {false, false, 0, 0}};
    int before = 0;
    for (const Case& each : cases) {
        each.served ? server.Put(forcePath, ManifestText(assets)) : server.Remove(forcePath);
        std::filesystem::remove(LocalManifest());
        before = server.Count(forcePath);
        successes = 0;
        failures = 0;
        downloader = MakeDownloader();
        downloader->init(CLRUpdateMgr::GetRemoteRoot() + "/Kodex/", LocalBase(), LocalManifest(), Journal(), kVersion,
                         CLRConsts::DefaultManifestName(), CLRAssetType::audio);
        downloader->SetShowComfirm(each.foreground);
        StartFull();
        ASSERT_TRUE(RunUntil([&] { return successes > 0; }));
        EXPECT_EQ(server.Count(forcePath) - before, each.forceRequests);
        EXPECT_EQ(failures, each.failuresExpected);
    }
    EXPECT_TRUE(ErrorLogged("Kodex > all下载远程资源清单失败"));
    EXPECT_TRUE(ErrorLogged("Kodex > all未找到远程更新清单， path: " + server.Url(forcePath) + "?v=2"));
}

TEST_F(CLRAssetDownloaderTest, DeletionsAreJournaledInBatches)
{
    const std::vector<Asset> stale = Numbered("stale", 25, "old");
    Install(stale);
    const Asset slow{"slow.dll", "holds the run open"};
    Serve("/line1", {slow});
    server.Hold(FilePath("/line1", slow));
    StartFull();
    auto deletedInJournal = [&] {
        CLRManifestRead read = CLRTempManifest::ParseTempManifest(Journal());
        int count = 0;
        for (const CLRUpdateObject& record : read.assets) {
            count += record.fileState == CLRFileState::Delete ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(RunUntil([&] { return deletedInJournal() >= 20; }));
    EXPECT_EQ(deletedInJournal(), 25);  // the first step drains the whole queue, ten jobs at a time
    for (const Asset& asset : stale) {
        EXPECT_FALSE(std::filesystem::exists(LocalPath(asset.name)));
    }
    server.Release(FilePath("/line1", slow));
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(ReadLocalManifest(), Dictionary({slow}));
}

TEST_F(CLRAssetDownloaderTest, PersistentFileNamesAndAssetPackDir)
{
    const CLRUpdateObject record{"a/b.ab", "0CC175B9C0F1B6A831C399E269772661", "2", 1};
    EXPECT_EQ(downloader->PersistentFilePath(record), LocalBase() + "/a/b.ab");
    downloader->isCLR = false;
    EXPECT_EQ(downloader->PersistentFilePath(record), LocalBase() + "/0CC175B9C0F1B6A831C399E269772661.dat");
    EXPECT_FALSE(downloader->PersistentFileExists(record));
    EXPECT_EQ(downloader->PersistentFileSize(record), 0);
    WriteFile(downloader->PersistentFilePath(record), "abc");
    EXPECT_TRUE(downloader->PersistentFileExists(record));
    EXPECT_EQ(downloader->PersistentFileSize(record), 3);

    Engine::Application::SetDataPath("/data/app/com.example-1/base.apk");
    EXPECT_EQ(downloader->AssetPackDir(), "/data/app/com.example-1/split_main.apk!assets");
    Engine::Application::SetDataPath("/elsewhere");
    EXPECT_EQ(downloader->AssetPackDir(), "/data/app/com.example-1/split_main.apk!assets");  // cached
}

}  // namespace
