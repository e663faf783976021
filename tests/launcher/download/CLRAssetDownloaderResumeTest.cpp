// Runs that start where an interrupted or killed run left the disk and the journal.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "launcher/download/CLRAssetDownloader.h"
#include "tests/launcher/support/DownloaderFixture.h"

namespace {

using LauncherTest::Asset;

class CLRAssetDownloaderResumeTest : public LauncherTest::DownloaderFixture {
protected:
    CLRAssetDictionary ReadJournal() const
    {
        CLRManifestRead read = CLRTempManifest::ParseTempManifest(Journal());
        EXPECT_TRUE(read.Ok()) << read.error;
        return read.assets;
    }

    int Fetches(const Asset& asset, const std::string& line = "/line1") const
    {
        return server.Count(FilePath(line, asset));
    }
};

TEST_F(CLRAssetDownloaderResumeTest, JournaledFilesAreNotFetchedAgain)
{
    const std::vector<Asset> remote{
        {"a.dll", "alpha two"}, {"b.dll", "beta two"}, {"c.dll", "gamma two"}, {"d.dll", "delta"}};
    Install({{"a.dll", "alpha one", "1"}, {"b.dll", "beta one", "1"}, {"c.dll", "gamma one", "1"}});
    // The interrupted run had fetched a and b (journaled by number and by the reader's other spelling).
    WriteFile(LocalPath("a.dll"), remote[0].content);
    WriteFile(LocalPath("b.dll"), remote[1].content);
    WriteFile(Journal(), JournalLine(remote[0], CLRFileState::Update) + JournalLine(remote[1], CLRFileState::Add));
    Serve("/line1", remote);

    Preview();
    ASSERT_TRUE(RunUntil([&] { return previewSize.has_value() || failures > 0; }));
    EXPECT_EQ(previewSize, remote[2].Record().size + remote[3].Record().size);
    downloader->SetAlreadyGetSize(true);
    StartFull();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(Fetches(remote[0]), 0);
    EXPECT_EQ(Fetches(remote[1]), 0);
    EXPECT_EQ(Fetches(remote[2]), 1);
    EXPECT_EQ(Fetches(remote[3]), 1);
    EXPECT_EQ(Sorted(ReadLocalManifest()), Sorted(Dictionary(remote)));
    for (const Asset& asset : remote) {
        EXPECT_EQ(ReadFile(LocalPath(asset.name)), asset.content);
    }
    EXPECT_FALSE(std::filesystem::exists(Journal()));
}

TEST_F(CLRAssetDownloaderResumeTest, JournaledFileNoLongerListedIsDeleted)
{
    const Asset kept{"kept.dll", "kept"};
    const Asset dropped{"dropped.dll", "fetched for a version the server no longer offers"};
    Install({kept});
    WriteFile(LocalPath(dropped.name), dropped.content);
    WriteFile(Journal(), JournalLine(dropped, CLRFileState::Update));
    Serve("/line1", {kept});
    StartFull();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(std::filesystem::exists(LocalPath(dropped.name)));
    EXPECT_TRUE(std::filesystem::exists(LocalPath(kept.name)));
    EXPECT_EQ(ReadLocalManifest(), Dictionary({kept}));
}

// A `Delete` mark is written before a file is removed or renamed in; killed right after it, the
// file is still (or newly) in P. When the server no longer lists the name, it must go: the loader
// would take a file in P over the package's copy.
TEST_F(CLRAssetDownloaderResumeTest, FilesLeftBehindAMarkGoWhenTheServerNoLongerListsThem)
{
    const Asset kept{"kept.dll", "kept"};
    const Asset gone{"gone.dll", "the server dropped this"};
    struct Case {
        const char* what;
        bool inLocalManifest;
        bool onDisk;
    };
    const Case cases[] = {
        {"killed between the deletion's mark and the removal", true, true},
        {"killed after a new file's mark and rename, before its batch", false, true},
        {"deleted after the mark", true, false},
    };
    for (const Case& each : cases) {
        std::filesystem::remove(Journal());
        std::filesystem::remove(LocalPath(gone.name));
        Install(each.inLocalManifest ? std::vector<Asset>{kept, gone} : std::vector<Asset>{kept});
        if (!each.onDisk) {
            std::filesystem::remove(LocalPath(gone.name));
        } else if (!each.inLocalManifest) {
            WriteFile(LocalPath(gone.name), gone.content);
        }
        WriteFile(Journal(), JournalLine(gone, CLRFileState::Delete));
        Serve("/line1", {kept});
        successes = 0;
        progress.clear();
        downloader = MakeDownloader();
        StartFull();
        ASSERT_TRUE(RunToEnd()) << each.what;
        EXPECT_EQ(successes, 1) << each.what;
        EXPECT_FALSE(std::filesystem::exists(LocalPath(gone.name))) << each.what;
        EXPECT_EQ(ReadLocalManifest(), Dictionary({kept})) << each.what;
        // Nothing to delete or fetch: the run completes at once, without a progress report.
        EXPECT_EQ(progress.empty(), !each.onDisk) << each.what;
    }
}

// What a run finds on disk and in the journal decides what it fetches, whatever the old local
// manifest says.
TEST_F(CLRAssetDownloaderResumeTest, TheJournalOverridesTheLocalManifest)
{
    const Asset v1{"game.dll", "release one", "1"};
    const Asset v2{"game.dll", "release two"};  // the same size as v1
    ASSERT_EQ(v1.content.size(), v2.content.size());
    struct Case {
        const char* what;
        std::string journal;
        std::string onDisk;
        Asset remote;
        bool fetched;
    };
    const Case cases[] = {
        // An interrupted update to v2 (journaled), then the server went back to v1.
        {"rollback", JournalLine(v2, CLRFileState::Update), v2.content, v1, true},
        // Killed after the verified v2 was renamed in but before its batch: only the mark is there.
        {"killed after the rename, server still at v2", JournalLine(v2, CLRFileState::Delete), v2.content, v2, true},
        {"killed after the rename, server back at v1", JournalLine(v2, CLRFileState::Delete), v2.content, v1, true},
        // Killed before the mark was written: the old file is untouched and the manifest is right.
        {"killed before the mark", "", v1.content, v1, false},
        {"journal agrees with the server", JournalLine(v2, CLRFileState::Update), v2.content, v2, false},
        // A state no run writes claims nothing: the local manifest's word stands, and it says v1.
        {"a state no run writes", v2.name + "\t" + v2.Record().HashOrMD5 + "\t7\n", v1.content, v2, true},
    };
    int requestsBefore = 0;
    for (const Case& each : cases) {
        std::filesystem::remove(Journal());
        Install({v1});
        WriteFile(LocalPath(v1.name), each.onDisk);
        if (!each.journal.empty()) {
            WriteFile(Journal(), each.journal);
        }
        Serve("/line1", {each.remote});
        requestsBefore = Fetches(each.remote);
        successes = 0;
        downloader = MakeDownloader();
        StartFull();
        ASSERT_TRUE(RunToEnd()) << each.what;
        EXPECT_EQ(successes, 1) << each.what;
        EXPECT_EQ(Fetches(each.remote) - requestsBefore, each.fetched ? 1 : 0) << each.what;
        EXPECT_EQ(ReadFile(LocalPath(v1.name)), each.remote.content) << each.what;
        EXPECT_EQ(ReadLocalManifest(), Dictionary({each.remote})) << each.what;
    }
}

// A seeded local manifest describes the package's copies: a record without a file in P is the
// package's and stays; a file in P of another size is not what the record says and is fetched.
TEST_F(CLRAssetDownloaderResumeTest, AFileInPNeedsItsSizeAndARecordWithoutOneIsThePackagesCopy)
{
    const std::vector<Asset> assets{
        {"whole.dll", "whole"}, {"packaged.dll", "packaged"}, {"short.dll", "short by one"}};
    Install(assets);
    std::filesystem::remove(LocalPath("packaged.dll"));
    WriteFile(LocalPath("short.dll"), "short by on");
    Serve("/line1", assets);
    StartFull();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(Fetches(assets[0]), 0);
    EXPECT_EQ(Fetches(assets[1]), 0);
    EXPECT_EQ(Fetches(assets[2]), 1);
    EXPECT_EQ(ReadFile(LocalPath("whole.dll")), "whole");
    EXPECT_FALSE(std::filesystem::exists(LocalPath("packaged.dll")));
    EXPECT_EQ(ReadFile(LocalPath("short.dll")), "short by one");
    EXPECT_EQ(ReadLocalManifest(), Dictionary(assets));
}

TEST_F(CLRAssetDownloaderResumeTest, FailedFilesLeaveTheInstalledFileAndNoMark)
{
    const Asset v1{"game.dll", "installed", "1"};
    const Asset v2{"game.dll", "the new release"};
    Install({v1});
    Serve("/line1", {v2});
    server.Put(FilePath("/line1", v2), "not found", 404);
    StartFull();
    ASSERT_TRUE(RunUntil([&] { return DialogOpen(); }));
    EXPECT_EQ(Fetches(v2), 3);
    EXPECT_EQ(ReadFile(LocalPath(v1.name)), v1.content);
    EXPECT_FALSE(std::filesystem::exists(LocalPath(v1.name) + ".clrpart"));
    EXPECT_FALSE(ReadJournal().ContainsKey(v1.name));
    EXPECT_EQ(ReadLocalManifest(), Dictionary({v1}));
}

// The journal is written in batches of twenty, but every renamed file is marked first; a run
// killed at any point after that refetches exactly the files whose batch was not written.
TEST_F(CLRAssetDownloaderResumeTest, KilledMidRunRefetchesOnlyUnjournaledFiles)
{
    std::vector<Asset> assets;
    for (int i = 0; i < 24; ++i) {
        assets.push_back({"f" + std::to_string(i) + ".dll", "content " + std::to_string(i)});
    }
    const Asset slow{"slow.dll", "arrives late"};
    assets.push_back(slow);
    Serve("/line1", assets);
    server.Hold(FilePath("/line1", slow));

    StartFull();
    auto committed = [&] {
        int count = 0;
        for (const Asset& asset : assets) {
            count += ReadFile(LocalPath(asset.name)) == asset.content ? 1 : 0;
        }
        return count;
    };
    auto journaledAsFetched = [&] {
        int count = 0;
        for (const CLRUpdateObject& record : ReadJournal()) {
            count += record.fileState == CLRFileState::Update ? 1 : 0;
        }
        return count;
    };
    ASSERT_TRUE(RunUntil([&] { return committed() == 24 && journaledAsFetched() >= 20; }));
    const CLRAssetDictionary journal = ReadJournal();
    std::vector<std::string> unbatched;
    for (int i = 0; i < 24; ++i) {
        const CLRUpdateObject* line = journal.Find(assets[i].name);
        ASSERT_NE(line, nullptr) << assets[i].name << " was renamed in without a journal line";
        EXPECT_EQ(line->HashOrMD5, assets[i].Record().HashOrMD5);
        if (line->fileState == CLRFileState::Delete) {
            unbatched.push_back(assets[i].name);
        } else {
            EXPECT_EQ(line->fileState, CLRFileState::Update);
        }
    }
    EXPECT_EQ(unbatched.size(), 24u - static_cast<std::size_t>(journaledAsFetched()));

    // Killed: nothing more is written by this run.
    downloader.reset();
    RunFrames(3);
    EXPECT_FALSE(std::filesystem::exists(LocalPath(slow.name) + ".clrpart"));
    EXPECT_FALSE(std::filesystem::exists(LocalPath(slow.name)));

    server.Release(FilePath("/line1", slow));
    downloader = MakeDownloader();
    StartFull();
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    for (int i = 0; i < 24; ++i) {
        const bool refetch = std::ranges::find(unbatched, assets[i].name) != unbatched.end();
        EXPECT_EQ(Fetches(assets[i]), refetch ? 2 : 1) << assets[i].name;
    }
    EXPECT_EQ(Fetches(slow), 2);
    EXPECT_EQ(Sorted(ReadLocalManifest()), Sorted(Dictionary(assets)));
    EXPECT_FALSE(std::filesystem::exists(Journal()));
}

TEST_F(CLRAssetDownloaderResumeTest, AnUnwritableJournalKeepsTheInstalledFile)
{
    const Asset v1{"game.dll", "installed", "1"};
    const Asset v2{"game.dll", "the new release"};
    Install({v1});
    Serve("/line1", {v2});
    Serve("/line2", {v2});
    server.Hold(FilePath("/line1", v2));
    StartFull();
    ASSERT_TRUE(RunUntil([&] { return server.Held() == 1; }));
    // The journal cannot take the mark: the verified file is not renamed in.
    std::filesystem::create_directories(Journal());
    server.Release(FilePath("/line1", v2));
    ASSERT_TRUE(RunUntil([&] { return DialogOpen(); }));
    EXPECT_EQ(ReadFile(LocalPath(v1.name)), v1.content);
    EXPECT_FALSE(std::filesystem::exists(LocalPath(v1.name) + ".clrpart"));

    std::filesystem::remove(Journal());
    ASSERT_TRUE(PressOk());
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);
    EXPECT_EQ(ReadFile(LocalPath(v1.name)), v2.content);
    EXPECT_EQ(Fetches(v2, "/line2"), 1);
}

}  // namespace
