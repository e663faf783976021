// How a run ends and what it shows: stopped by its owner, refused by the disk, fed an oversized
// manifest, and the progress it reports on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

#include "cslib/utility/Format.h"
#include "engine/net/WebRequestManager.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/download/CLRAssetDownloader.h"
#include "tests/launcher/support/DownloaderFixture.h"

namespace {

using LauncherTest::Asset;

class CLRAssetDownloaderLimitsTest : public LauncherTest::DownloaderFixture {
protected:
    void TearDown() override
    {
        Unmount();
        DownloaderFixture::TearDown();
    }

    // A tmpfs over the local folder (root only); false when this process may not mount.
    bool MountLocalBase(unsigned long flags, const std::string& options)
    {
        if (::geteuid() != 0 || ::mount("tmpfs", LocalBase().c_str(), "tmpfs", flags, options.c_str()) != 0) {
            return false;
        }
        m_mounted = true;
        return true;
    }
    void Unmount()
    {
        if (m_mounted) {
            ::umount2(LocalBase().c_str(), MNT_DETACH);
            m_mounted = false;
        }
    }

    bool ErrorLogged(const std::string& text)
    {
        return std::ranges::any_of(Log().errors,
                                   [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

private:
    bool m_mounted = false;
};

// Stopped mid-run by its owner, the run ends there: it neither calls back nor records an
// installation made of the emptied lists.
TEST_F(CLRAssetDownloaderLimitsTest, StoppingARunningDownloaderKeepsTheInstallationRecord)
{
    const Asset installed{"kept.dll", "installed bytes", "1"};
    const std::vector<Asset> remote{{"kept.dll", "release two"}, {"new.dll", "new bytes"}};
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "Cancel" : "release");
        Install({installed});
        Serve("/line1", remote);
        server.Hold();
        downloader = MakeDownloader();
        successes = failures = 0;
        StartFull();
        ASSERT_TRUE(RunUntil([&] { return server.Held() > 0; }));
        cancel ? downloader->Cancel() : downloader->release();
        server.Release();
        ASSERT_TRUE(RunUntil([&] { return server.Held() == 0 && Engine::WebRequestManager::ActiveCount() == 0; }));
        RunFrames(30);
        EXPECT_EQ(successes + failures, 0);
        EXPECT_EQ(ReadLocalManifest().Count(), 1u);
        EXPECT_EQ(*ReadLocalManifest().Find("kept.dll"), installed.Record());
        EXPECT_EQ(ReadFile(LocalPath("kept.dll")), installed.content);
    }
}

// A full or read-only folder is the disk's failure, not the line's: the user is asked to make
// room, the line stays, and "重试" after room was made finishes the run.
TEST_F(CLRAssetDownloaderLimitsTest, AFullOrReadOnlyFolderAsksForRoomInsteadOfBlamingTheNetwork)
{
    struct Case {
        const char* name;
        unsigned long flags;
        const char* options;
    };
    const Case cases[] = {{"full", 0, "size=64k"}, {"read-only", MS_RDONLY, "size=1m"}};
    const Asset big{"big.dll", std::string(300 * 1024, 'b')};
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        CLRUpdateMgr::s_SelectedCDN = CLRConsts::serverCdn();
        Serve("/line1", {big});
        if (!MountLocalBase(each.flags, each.options)) {
            GTEST_SKIP() << "a tmpfs cannot be mounted here: " << std::strerror(errno);
        }
        downloader = MakeDownloader();
        successes = failures = 0;
        const int before = server.Count(FilePath("/line1", big));
        StartFull();
        ASSERT_TRUE(RunUntil([&] { return DialogOpen(); }));
        EXPECT_EQ(DialogMessage(), CSLib::Utility::Format(
                                       CLRUpdateString::APP_NO_ENOUGH_SPACE,
                                       CLRAssetDownloader::GetDisplaySizeStr(static_cast<float>(big.content.size()))));
        EXPECT_EQ(DialogTitle(), CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT);
        EXPECT_EQ(OkLabel(), "重试");
        EXPECT_EQ(CancelLabel(), "退出");
        EXPECT_TRUE(ErrorLogged("热更新> 设备存储空间不足或不可写"));
        EXPECT_EQ(CLRUpdateMgr::s_SelectedCDN, CLRConsts::serverCdn());
        // One attempt: asking again at once cannot make room.
        EXPECT_EQ(server.Count(FilePath("/line1", big)), before + 1);

        Unmount();
        ASSERT_TRUE(PressOk());
        ASSERT_TRUE(RunToEnd());
        EXPECT_EQ(successes, 1);
        EXPECT_EQ(ReadFile(LocalPath("big.dll")), big.content);
        std::filesystem::remove(LocalPath("big.dll"));
        std::filesystem::remove(LocalManifest());
    }
}

// An oversized manifest is refused while it arrives; before, blanks past any limit were read
// whole and taken for an empty manifest.
TEST_F(CLRAssetDownloaderLimitsTest, AnOversizedRemoteManifestIsAFailedAttempt)
{
    server.Put(ManifestPath("/line1"), std::string(CLRAssetDownloader::MAX_REMOTE_MANIFEST_BYTES + 1, '\n'));
    Preview();
    ASSERT_TRUE(RunUntil([&] { return failures > 0 || previewSize.has_value(); }));
    EXPECT_EQ(failures, 1);
    EXPECT_FALSE(previewSize.has_value());
    EXPECT_EQ(server.Count(ManifestPath("/line1")), 3);
    EXPECT_TRUE(ErrorLogged("Kodex > 远程资源清单超过 33554432 字节，已中止下载"));
    EXPECT_TRUE(ErrorLogged("Kodex > 下载远程资源清单失败"));
}

// The fraction is the verified share of this run's bytes: files already present count on
// neither side, it rises with every verified file and never goes back after a failed one.
TEST_F(CLRAssetDownloaderLimitsTest, ProgressIsTheVerifiedShareOfTheBytesThisRunFetches)
{
    const Asset present{"present.dll", std::string(100000, 'p')};
    std::vector<Asset> fetched;
    for (int i = 0; i < 4; ++i) {
        fetched.push_back({"f" + std::to_string(i) + ".dll", std::string(1000 * (i + 1), static_cast<char>('a' + i))});
    }
    const Asset corrupt{"bad.dll", std::string(5000, 'c')};
    Install({present});
    std::vector<Asset> remote = fetched;
    remote.push_back(present);
    remote.push_back(corrupt);
    Serve("/line1", remote);
    server.Put(FilePath("/line1", corrupt), std::string(5000, 'C'));
    Serve("/line2", remote);
    std::int64_t toFetch = corrupt.Record().size;
    for (const Asset& asset : fetched) {
        toFetch += asset.Record().size;
        server.Hold(FilePath("/line1", asset));
    }
    // Held too: a failed file opens the retry dialog, which pauses the reports.
    server.Hold(FilePath("/line1", corrupt));

    StartFull();
    ASSERT_TRUE(RunUntil([&] { return !progress.empty(); }));
    EXPECT_FLOAT_EQ(progress.front().progress, 0.0f);
    EXPECT_EQ(progress.front().total, toFetch);
    // One file at a time, each seen in a report before the next is let go.
    for (const Asset& asset : fetched) {
        ASSERT_TRUE(RunUntil([&] { return server.Held(FilePath("/line1", asset)) > 0; }));
        server.Release(FilePath("/line1", asset));
        ASSERT_TRUE(RunUntil([&] {
            return downloader->DownloadedAssetList().size() > 0 &&
                   downloader->DownloadedAssetList().back() == asset.name;
        }));
        RunFrames(12);
    }
    server.Release(FilePath("/line1", corrupt));
    ASSERT_TRUE(RunUntil([&] { return DialogOpen(); }));
    ASSERT_TRUE(PressOk());
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(successes, 1);

    std::set<float> between;
    for (std::size_t i = 0; i < progress.size(); ++i) {
        EXPECT_EQ(progress[i].total, toFetch);
        EXPECT_LE(progress[i].downloaded, progress[i].total);
        if (i > 0) {
            EXPECT_GE(progress[i].progress, progress[i - 1].progress) << "report " << i;
        }
        if (progress[i].progress > 0.0f && progress[i].progress < 1.0f) {
            between.insert(progress[i].progress);
        }
    }
    EXPECT_GE(between.size(), fetched.size());
    // The bytes after a transfer's last sample count too: small files finish between samples.
    std::int64_t fetchedBytes = 0;
    for (const Asset& asset : fetched) {
        fetchedBytes += asset.Record().size;
    }
    EXPECT_TRUE(
        std::ranges::any_of(progress, [&](const ProgressReport& report) { return report.downloaded >= fetchedBytes; }));
}

}  // namespace
