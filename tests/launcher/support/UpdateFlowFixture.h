/*
 * Runs a CLRUpdateMgr through an update against a scripted HTTPS server. A test maps a
 * configuration, manifests and files on the server, and opens a package whose build settings lead
 * to it. StartManager then makes the manager, and the Update handler steps it each frame. When the
 * manager reports completion, its handler raises `completions`, which Completed waits for, and
 * destroys the manager. Addresses are built from the running server, so it is made in SetUp, ahead
 * of the mapping helpers.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "cslib/security/CMd5.h"
#include "engine/core/FrameStage.h"
#include "engine/core/PlayerLoop.h"
#include "launcher/version/CLRUpdateMgr.h"
#include "tests/launcher/support/StartSceneFixture.h"
#include "tests/support/ScriptedServer.h"

namespace LauncherTest {

// A start scene, an HTTPS server for the version-control endpoint ("/vc") and the two download
// lines ("/line1", "/line2"), a package naming them in its build settings, and an update manager
// stepped every frame and dropped in its completion handler, as the loader does.
//
//   OpenGamePackage("1.2.0+10");
//   MapConfig(RemoteConfig("35", "m35"));
//   MapKodex(1, "35", {{"game.dll", "bytes"}});
//   StartManager();
//   ASSERT_TRUE(RunUntil([&] { return completions > 0; }));
class UpdateFlowFixture : public StartSceneFixture {
protected:
    using Files = std::vector<std::pair<std::string, std::string>>;

    void SetUp() override
    {
        StartSceneFixture::SetUp();
        completions = 0;
        // Uses the suite's authority, the same one the base set-up gave to the web requests, so
        // their HTTPS connections accept this server.
        server = std::make_unique<TestSupport::ScriptedServer>(Ca());
        Engine::PlayerLoop::Instance().AddStageHandler(Engine::FrameStage::Update,
                                                       CSLib::Utility::Delegate<>(this, [this] {
                                                           // The manager is null before StartManager and again
                                                           // after completion, while frames may still be
                                                           // running.
                                                           if (manager) {
                                                               manager->OnUpdate();
                                                           }
                                                       }));
        BuildStartScene();
    }

    void TearDown() override
    {
        // The manager goes first, so nothing is left to use the connections and the server that
        // are closed next.
        manager.reset();
        // Client connections first: the server's threads would wait for kept-alive ones.
        Engine::WebRequestManager::Shutdown();
        server->Stop();
        StartSceneFixture::TearDown();
    }

    std::string Line(int line) const { return server->HostAndPath("/line" + std::to_string(line)); }
    // The configuration's path for the default identity values and the packaged base version.
    static std::string ConfigPath(const std::string& baseVersion = "1.2.0")
    {
        // The default goes with a game version such as "1.2.0+10": the part from the plus sign on
        // does not appear in the path.
        return "/vc/3091/2150/" + baseVersion + "/config.json";
    }
    static std::string KodexPath(int line, const std::string& version, const std::string& name)
    {
        // For example, (1, "35", "game.dll") gives "/line1/Kodex/version_35/game.dll".
        return "/line" + std::to_string(line) + "/Kodex/version_" + version + "/" + name;
    }
    static std::string ManifestPath(int line, const std::string& version)
    {
        // The name is written out here, so it has to stay equal to the manifest name that the
        // launcher requests.
        return KodexPath(line, version, "ResourceManifest_hash.txt");
    }

    // The package: game_ver.txt, the packaged configuration and manifests, and build settings
    // that point at the server. `kodexManifest` is the packaged assembly manifest.
    void OpenGamePackage(const std::string& gameVersion, const std::string& kodexManifest = "",
                         TestSupport::ZipEntries extra = {})
    {
        TestSupport::ZipEntries entries = {
            {"assets/game_ver.txt", gameVersion},
            {"assets/AppConfig.txt", LocalConfig("", "")},
            {"assets/AssetBundleManifest.txt", "ui.ab\t1\tAB00\t10\n"},
            {"assets/AudioManifest.txt", "bgm.bank\t1\tAU00\t20\n"},
            {"assets/KodexManifest.txt", kodexManifest},
            {"assets/TableManifest.txt", "items.tbl\t1\tTB00\t30\n"},
        };
        // Extra entries are added behind the standard ones and do not replace them, so a name from
        // the list above would occur twice.
        entries.insert(entries.end(), extra.begin(), extra.end());
        // The JSON is put together without escaping, so the values must not contain quotes or
        // backslashes. OpenPackage places the object under "buildSettings" in app.json.
        OpenPackage(entries, R"({"serverCdn":")" + Line(1) + R"(","serverCdn2":")" + Line(2) + R"(","versionUrl":")" +
                                 server->HostAndPath("/vc") + R"("})");
    }

    std::string RemoteConfig(const std::string& csVersion, const std::string& csMd5) const
    {
        return R"({"AppRange":"1.0-9.9","CSVersion":")" + csVersion + R"(","CSMD5":")" + csMd5 +
               R"(","APPDownloadUrl":"","OverrideOpGameId":"","LuaVersion":"8","LuaMD5":"l8","ABVersion":"120",)"
               R"("ABMD5":"a120","AudioVersion":"3","AudioMD5":"u3","IsReviewMode":false,"HotUpdateUrl":[")" +
               Line(1) + R"(",")" + Line(2) +
               R"("],"GetServerListUrl":"https://list.invalid/servers","GetNoticeUrl":"https://notice.invalid/"})";
    }

    static std::string LocalConfig(const std::string& csVersion, const std::string& csMd5)
    {
        // Unlike RemoteConfig, this has no download addresses; in the package those stand in the
        // build settings.
        return R"({"AppRange":"","CSVersion":")" + csVersion + R"(","CSMD5":")" + csMd5 +
               R"(","OverrideOpGameId":"","LuaVersion":"","LuaMD5":"","ABVersion":"","ABMD5":"","AudioVersion":"",)"
               R"("AudioMD5":"","IsReviewMode":false})";
    }

    void MapConfig(const std::string& body, const std::string& baseVersion = "1.2.0")
    {
        // The base version has to match the opened package, or the configuration lies under a path
        // that is not requested.
        server->Map(ConfigPath(baseVersion), TestSupport::Reply(body).WithContentType("application/json"));
    }

    static std::string ManifestLine(const std::string& name, const std::string& version, const std::string& body)
    {
        // Hash and size come from the body, so the line fits the bytes MapKodex serves: for the
        // body "bytes" it ends in size 5 and a newline.
        return name + "\t" + version + "\t" + CSLib::Security::CMd5::EncodeString(body) + "\t" +
               std::to_string(body.size()) + "\n";
    }

    // The remote manifest of `files` and the files themselves on a line; answers the manifest.
    std::string MapKodex(int line, const std::string& version, const Files& files)
    {
        std::string manifest;
        // All files share one version here. With no files, an empty manifest is still mapped and
        // returned.
        for (const auto& [name, body] : files) {
            manifest += ManifestLine(name, version, body);
            server->Map(KodexPath(line, version, name), TestSupport::Reply(body));
        }
        server->Map(ManifestPath(line, version), TestSupport::Reply(manifest));
        // The same text that is served, so a test can compare it with a manifest on disk or pass
        // it to OpenGamePackage as the packaged one.
        return manifest;
    }

    std::string InP(const std::string& name) const { return P() + "/" + name; }
    std::string KodexFile(const std::string& name) const { return InP("assets/Kodex/" + name); }

    static void WriteFile(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // A missing file reads as an empty string, just like an empty file; Exists tells the two
        // apart.
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Exists(const std::string& path)
    {
        // Looks at the entry itself and does not follow links, so a link whose target is gone
        // still counts as existing.
        return std::filesystem::exists(std::filesystem::symlink_status(path));
    }

    void StartManager()
    {
        manager = std::make_unique<CLRUpdateMgr>();
        manager->Start();
        // The handler is added after Start, so it hears the completions reported from then on, as
        // frames step the manager.
        manager->onComplete += CSLib::Utility::Action<>(this, [this] {
            ++completions;
            // Destroys the manager while its own event is still being raised, so the manager must
            // not touch its members after reporting completion. The counter goes up first, because
            // the handler may be destroyed together with the manager.
            manager.reset();
        });
    }

    bool Completed()
    {
        // `completions` is not cleared, so a test that starts a second manager has to set it back
        // to 0 before waiting again.
        return RunUntil([&] { return completions > 0; });
    }
    bool DialogShown()
    {
        // Already true while an earlier dialog is open; to wait for a second one, the first must
        // have closed.
        return RunUntil([&] { return DialogOpen(); });
    }

    std::unique_ptr<TestSupport::ScriptedServer> server;
    std::unique_ptr<CLRUpdateMgr> manager;
    int completions = 0;
};

}  // namespace LauncherTest
