/*
 * Drives a CLRAssetDownloader through whole downloads against an AssetServer and gathers what its
 * callbacks report. Tests describe files as Asset values, and the served and the installed
 * manifest are both derived from them, so name, version, hash and size agree on the two sides.
 * SetUp points the CDN settings at the server before it makes the downloader, because the remote
 * root is read at that moment. StartFull or Preview begins the work, Step moves it on once a
 * frame, and the callbacks raise the counters that RunToEnd waits for. A successful preview sets
 * only previewSize, so RunToEnd does not end on it.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "cslib/security/CMd5.h"
#include "cslib/utility/Callback.h"
#include "cslib/utility/Delegate.h"
#include "engine/core/FrameStage.h"
#include "engine/core/PlayerLoop.h"
#include "engine/net/NetworkStatus.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/download/CLRAssetDownloader.h"
#include "launcher/manifest/CLRManifest.h"
#include "launcher/manifest/CLRTempManifest.h"
#include "launcher/version/CLRUpdateMgr.h"
#include "tests/launcher/support/AssetServer.h"
#include "tests/launcher/support/StartSceneFixture.h"

// Readable failure messages.
inline void PrintTo(const CLRUpdateObject& record, std::ostream* out)
{
    *out << "{" << record.name << " v" << record.version << " " << record.HashOrMD5 << " " << record.size << " "
         << static_cast<int>(record.fileState) << "}";
}

namespace LauncherTest {

// One file of a content kind: its name, bytes and the version folder that holds it.
struct Asset {
    std::string name;
    std::string content;
    // Equal to kVersion, so an asset without a version belongs to the version the downloader is
    // made for; {"a.dll", "v1 bytes", "1"} describes a file from an earlier one.
    std::string version = "2";

    // Hash and size are worked out from the content at each call, so they cannot drift from the
    // bytes: "v2 bytes" gives size 8.
    CLRUpdateObject Record() const
    {
        return {name, CSLib::Security::CMd5::EncodeString(content), version, static_cast<std::int64_t>(content.size())};
    }
};

// The start scene with a downloader for the hot-update files, stepped every frame as the update
// manager steps it, against two content lines of an AssetServer: "<server>/line1" and "/line2".
//
//   Serve("/line1", {{"a.dll", "v2 bytes"}});
//   Install({{"a.dll", "v1 bytes", "1"}});
//   StartFull();
//   ASSERT_TRUE(RunToEnd());
class DownloaderFixture : public StartSceneFixture {
protected:
    static constexpr const char* kVersion = "2";

    void SetUp() override
    {
        // The base set-up resets the player loop and the launcher constants, so the addresses and
        // the Update handler below have to come after it.
        StartSceneFixture::SetUp();
        BuildStartScene();
        RunFrames(1);
        CLRConsts::serverCdn() = server.Url("/line1");
        CLRConsts::serverCdn2() = server.Url("/line2");
        CLRUpdateMgr::s_SelectedCDN = CLRConsts::serverCdn();
        Engine::NetworkStatus::SetOverride(Engine::Reachability::LocalAreaNetwork);
        std::filesystem::create_directories(LocalBase());
        // Registered once for the whole test. Step looks at `downloader` anew each frame, so a
        // test can drop or replace the downloader without registering again.
        Engine::PlayerLoop::Instance().AddStageHandler(Engine::FrameStage::Update,
                                                       CSLib::Utility::Delegate<>(this, &DownloaderFixture::Step));
        downloader = MakeDownloader();
    }

    void TearDown() override
    {
        // The downloader goes while the player loop and the web requests still stand; the base
        // takes those down afterwards.
        downloader.reset();
        Engine::NetworkStatus::SetOverride(std::nullopt);
        StartSceneFixture::TearDown();
    }

    std::string LocalBase() const { return P() + "/Kodex"; }
    std::string LocalManifest() const { return P() + "/KodexManifest.txt"; }
    std::string Journal() const { return P() + "/tempKodexManifest.txt"; }
    std::string LocalPath(const std::string& name) const { return LocalBase() + "/" + name; }

    std::unique_ptr<CLRAssetDownloader> MakeDownloader()
    {
        auto made = std::make_unique<CLRAssetDownloader>();
        made->isCLR = true;
        made->alertTitle = CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT;
        // The remote root is taken as it stands at this call, so a test that wants another CDN has
        // to select it before making the downloader.
        made->init(CLRUpdateMgr::GetRemoteRoot() + "/Kodex/", LocalBase(), LocalManifest(), Journal(), kVersion,
                   CLRConsts::DefaultManifestName(), CLRAssetType::ab);
        return made;
    }

    static std::string ManifestText(const std::vector<Asset>& assets)
    {
        CLRAssetDictionary dictionary;
        for (const Asset& asset : assets) {
            dictionary.Set(asset.Record());
        }
        // The launcher's own writer produces the text, so the tests hold no second copy of the
        // manifest format.
        return CLRManifest::ManifestText(dictionary);
    }

    std::string ManifestPath(const std::string& line) const
    {
        return line + "/Kodex/version_" + kVersion + "/" + CLRConsts::DefaultManifestName();
    }
    static std::string FilePath(const std::string& line, const Asset& asset)
    {
        // The folder follows the asset's own version, while ManifestPath stays with kVersion. An
        // asset of version "1" is served from "/line1/Kodex/version_1/a.dll" although the manifest
        // naming it lies in "version_2".
        return line + "/Kodex/version_" + asset.version + "/" + asset.name;
    }

    // The line's remote manifest and every file of it.
    void Serve(const std::string& line, const std::vector<Asset>& assets)
    {
        // Fills one line only; a test that needs both lines calls this for each, and can give them
        // different contents.
        server.Put(ManifestPath(line), ManifestText(assets));
        for (const Asset& asset : assets) {
            server.Put(FilePath(line, asset), asset.content);
        }
    }

    // The files on disk and the local manifest naming them.
    void Install(const std::vector<Asset>& assets)
    {
        CLRAssetDictionary dictionary;
        for (const Asset& asset : assets) {
            WriteFile(LocalPath(asset.name), asset.content);
            dictionary.Set(asset.Record());
        }
        // A failed ASSERT returns from this helper only: the test is marked as failed, but its
        // body goes on after the call.
        ASSERT_TRUE(CLRManifest::WriteManifest(dictionary, LocalManifest()));
    }

    static void WriteFile(const std::string& path, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        // Binary mode keeps the bytes equal to those that Record hashes. The temporary stream
        // closes at the end of the statement, so the content is written out before the caller goes
        // on.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
    }
    static std::optional<std::string> ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            // A file that cannot be opened gives no value, which keeps it apart from an empty
            // file, read as an empty string.
            return std::nullopt;
        }
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A journal line as a run writes it.
    static std::string JournalLine(const Asset& asset, CLRFileState state)
    {
        // Three fields divided by tabs: name, hash and the state as its integer value. Version and
        // size are not part of the line.
        return asset.name + "\t" + asset.Record().HashOrMD5 + "\t" + std::to_string(static_cast<int>(state)) + "\n";
    }

    CLRAssetDictionary ReadLocalManifest() const
    {
        CLRManifestRead read = CLRManifest::ParseManifest(LocalManifest());
        // EXPECT rather than ASSERT, because the ASSERT macros can only be used in functions that
        // return void.
        EXPECT_TRUE(read.Ok()) << read.error;
        return read.assets;
    }

    static CLRAssetDictionary Dictionary(const std::vector<Asset>& assets)
    {
        CLRAssetDictionary dictionary;
        for (const Asset& asset : assets) {
            dictionary.Set(asset.Record());
        }
        return dictionary;
    }

    // Downloaded files join the next manifest in the order they finished.
    static std::vector<CLRUpdateObject> Sorted(const CLRAssetDictionary& dictionary)
    {
        // Sorts a copy, so the dictionary keeps its order. Passing both sides of a comparison
        // through this leaves only the records themselves to differ.
        std::vector<CLRUpdateObject> records = dictionary.Records();
        std::ranges::sort(records, {}, &CLRUpdateObject::name);
        return records;
    }

    struct ProgressReport {
        float progress;
        std::int64_t downloaded;
        std::int64_t total;
        std::int64_t speed;
    };

    void StartFull()
    {
        // The cancel callback is empty, so a cancelled run raises neither counter and RunToEnd
        // does not notice it. Progress reports are appended, which lets a test check their whole
        // sequence.
        downloader->Start(
            CLRAssetDownloader::DowloadFinish(this, [this] { ++successes; }),
            CLRAssetDownloader::DowloadProgress(this,
                                                [this](float p, std::int64_t d, std::int64_t t, std::int64_t s) {
                                                    progress.push_back({p, d, t, s});
                                                }),
            CLRAssetDownloader::DowloadCancel(), CLRAssetDownloader::DowloadFail(this, [this] { ++failures; }));
    }

    void Preview()
    {
        downloader->PreviewDownloadSize(
            CLRAssetDownloader::PreviewDownloadSizeCallback(this, [this](std::int64_t size) { previewSize = size; }),
            CLRAssetDownloader::DowloadFail(this, [this] { ++failures; }));
    }

    bool RunToEnd()
    {
        // The counters add up over the test and are not cleared here. After one finished run the
        // condition already holds, so a test that starts a second run must first set them back to
        // 0.
        return RunUntil([this] { return successes + failures > 0; });
    }

    // Declared before the downloader, so it is also destroyed after it.
    AssetServer server;
    std::unique_ptr<CLRAssetDownloader> downloader;
    int successes = 0;
    int failures = 0;
    std::optional<std::int64_t> previewSize;
    std::vector<ProgressReport> progress;

private:
    void Step()
    {
        if (downloader) {
            downloader->OnUpdate();
        }
    }
};

}  // namespace LauncherTest
