/*
 * Runs the update manager against a scripted server and a made-up package, and checks the files,
 * log lines, dialogs and request counts it leaves behind. The order followed is the start-up
 * order: compare the package's version with the recorded one and wipe if needed, seed the
 * manifests, fetch the remote configuration, then complete or ask the user. A test must open its
 * package and map its replies before it starts the manager, because the check begins at once. The
 * root-directory test runs in a child process, and the last tests call the manager's helpers
 * directly. Settings, endpoints and the chosen line are shared static state, so tests that loop
 * over cases rebuild the fixture in each round.
 */
#include "launcher/version/CLRUpdateMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/host/CrashReporter.h"
#include "engine/net/WebRequestManager.h"
#include "engine/storage/StoredSettings.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/version/CLRConfig.h"
#include "launcher/version/CLRData.h"
#include "launcher/version/CLRJsonData.h"
#include "tests/launcher/support/UpdateFlowFixture.h"
#include "udlib/utility/CDebugOut.h"

namespace {

namespace fs = std::filesystem;
using LauncherTest::UpdateFlowFixture;

class CLRUpdateMgrTest : public UpdateFlowFixture {
protected:
    // A configuration whose assembly set equals the (empty) local record: the phase completes
    // without asking the downloader anything.
    void MapCurrentConfig() { MapConfig(RemoteConfig("", "")); }

    int StoredConfirmDownload()
    {
        // Opens the settings file afresh, so a value that was set but never saved does not count.
        // A missing key and a stored 0 both give 0.
        Engine::StoredSettings reread((Root() / "settings.json").string());
        return reread.HasKey(CLRUpdateMgr::kConfirmDownloadKey) ? reread.GetInt(CLRUpdateMgr::kConfirmDownloadKey) : 0;
    }
};

TEST_F(CLRUpdateMgrTest, APrettyPrintedConfigurationIsLoggedOnOneLine)
{
    OpenGamePackage("1.2.0+10", "game.dll\t35\tKD00\t40\n");
    // The ordered type keeps the keys as RemoteConfig wrote them; the plain json type would sort
    // them and the expected run of keys below would not be found. The indentation of four shows
    // that a line break and all its blanks shrink to one blank.
    const std::string pretty = nlohmann::ordered_json::parse(RemoteConfig("", "")).dump(4);
    MapConfig(pretty);
    StartManager();
    ASSERT_TRUE(Completed());
    int documentLines = 0;
    for (const ConsoleLine& line : Console()) {
        if (line.text.find("\"CSVersion\"") != std::string::npos) {
            ++documentLines;
            EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
            EXPECT_NE(line.text.find("{ \"AppRange\": \"1.0-9.9\", \"CSVersion\": \"\", \"CSMD5\""), std::string::npos)
                << "a line break and its indentation become one blank: " << line.text;
        }
    }
    // Exactly one line may hold the document: zero would mean it was not logged, more that it was
    // split or logged again.
    EXPECT_EQ(documentLines, 1);
}

TEST_F(CLRUpdateMgrTest, FirstStartWritesTheVersionSeedsTheManifestsAndWipesNothing)
{
    OpenGamePackage("1.2.0+10", "game.dll\t35\tKD00\t40\n");
    MapCurrentConfig();
    // There is no recorded version yet, so this is a first start. It must not be mistaken for a
    // change of build, which would delete this file.
    WriteFile(InP("marker.txt"), "kept");

    StartManager();
    ASSERT_TRUE(Completed());

    EXPECT_EQ(ReadFile(InP("game_ver.txt")), "1.2.0+10");
    // The build number is dropped from the string used in addresses and version texts, while
    // game_ver.txt and the parsed versions keep it.
    EXPECT_EQ(CLRData::GameVersionStr, "1.2.0");
    EXPECT_EQ(CLRData::AppVersion.ToString(), "1.2.0+10");
    EXPECT_EQ(CLRData::PersistAppVersion.ToString(), "1.2.0+10");
    EXPECT_TRUE(Exists(InP("marker.txt")));
    EXPECT_EQ(ReadFile(InP("AssetBundleManifest.txt")), "ui.ab\t1\tAB00\t10\n");
    EXPECT_EQ(ReadFile(InP("WakeAudioManifest.txt")), "bgm.bank\t1\tAU00\t20\n");
    EXPECT_EQ(ReadFile(InP("KodexManifest.txt")), "game.dll\t35\tKD00\t40\n");
    EXPECT_EQ(ReadFile(InP("TableManifest.txt")), "items.tbl\t1\tTB00\t30\n");
    for (const char* dir : {"assets/Kodex", "assets/AssetBundle", "assets/Audio", "assets/Table"}) {
        EXPECT_TRUE(fs::is_directory(InP(dir))) << dir;
    }
    EXPECT_TRUE(Logged("资源热更新 > 检查包体配置完成"));
    EXPECT_TRUE(Logged("版控加载> 解析远程版控文件成功"));
    EXPECT_TRUE(Logged("资源热更新 > 获取远端配置完成"));
    EXPECT_TRUE(Logged("热更新> 检查Kodex和AB和音频无更新，直接进入游戏"));
    EXPECT_TRUE(Logged("资源热更新 > 没有更新！"));
    EXPECT_TRUE(Logged("资源热更新 >  本地版本：，远程版本："));
    // The local record is written back, and the endpoints come from the remote document.
    ASSERT_TRUE(CLRConfig::ParseLocalAppConfig(ReadFile(InP("AppConfig.txt"))));
    EXPECT_EQ(CLRConsts::serverCdn(), Line(1));
    EXPECT_EQ(CLRConsts::serverCdn2(), Line(2));
}

TEST_F(CLRUpdateMgrTest, AMissingPackagedManifestIsSkipped)
{
    // This package carries only the version and one manifest. The other three are passed over,
    // leaving no empty files behind, and the start still completes.
    OpenPackage({{"assets/game_ver.txt", "1.2.0+10"}, {"assets/KodexManifest.txt", "a\t1\tK\t1\n"}},
                R"({"versionUrl":")" + server->HostAndPath("/vc") + R"("})");
    MapCurrentConfig();

    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_EQ(ReadFile(InP("KodexManifest.txt")), "a\t1\tK\t1\n");
    EXPECT_FALSE(Exists(InP("AssetBundleManifest.txt")));
    EXPECT_FALSE(Exists(InP("WakeAudioManifest.txt")));
    EXPECT_FALSE(Exists(InP("TableManifest.txt")));
}

TEST_F(CLRUpdateMgrTest, SeedingKeepsAPersistentManifestThatDescribesTheFilesInP)
{
    // Cut off after its downloads were recorded but before AppConfig.txt was written.
    OpenGamePackage("1.2.0+10", "game.dll\t35\tKD00\t40\n");
    // The recorded version equals the package's, so nothing is wiped, and without AppConfig.txt
    // seeding runs. It must fill in only what is missing: copying the package's Kodex manifest
    // would describe version 35 while the downloaded files are at 36.
    WriteFile(InP("game_ver.txt"), "1.2.0+10");
    WriteFile(InP("KodexManifest.txt"), "game.dll\t36\tKD99\t41\n");
    MapCurrentConfig();

    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_EQ(ReadFile(InP("KodexManifest.txt")), "game.dll\t36\tKD99\t41\n");
    EXPECT_EQ(ReadFile(InP("TableManifest.txt")), "items.tbl\t1\tTB00\t30\n");
}

// What the persistent directory was prepared for against the package: wiped or kept.
TEST_F(CLRUpdateMgrTest, ReinstallCheckWipesOnlyForAnotherBuild)
{
    struct Case {
        const char* package;
        const char* persisted;  // nullptr: game_ver.txt is a folder
        bool wiped;
        const char* line;
    };
    // Any difference in the version or the build wipes, whether the package is newer or older. A
    // build that is missing or not a number counts as 0, so "1.2.0+abc" and "1.2.0" both match
    // "1.2.0+0". A null line marks the rows where the recorded text can't be read as a version.
    const Case cases[] = {
        {"1.3.0+11", "1.2.0+10", true, "底包app版本不同于读写目录app版本,删除各种本地配置文件 "},
        {"1.2.0+10", "1.2.0+12", true, "底包 build号 不等于 读写目录 build号,删除各种本地配置文件 10 : 12 "},
        {"1.2.0+12", "1.2.0+10", true, "底包 build号 不等于 读写目录 build号,删除各种本地配置文件 12 : 10 "},
        {"1.2.0+abc", "1.2.0+0", false, "底包app版本号相同,需要比较build号 abc : 0"},
        {"1.2.0+10", "1.2.0+10", false, "底包app版本号相同,需要比较build号 10 : 10"},
        {"1.2.0", "1.2.0+0", false, "底包app版本号相同,需要比较build号  : 0"},
        // Not a strict version: the text is not trimmed, and garbage says nothing about the build.
        {"1.2.0+10", "1.2.0+10\n", true, nullptr},
        {"1.2.0+10", "v1.2.0", true, nullptr},
        {"1.2.0+10", "", true, nullptr},
        {"1.2.0+10", nullptr, true, nullptr},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.package) + " over " + (c.persisted ? c.persisted : "a folder");
        // The fixture is rebuilt by hand because the framework does that only once per test;
        // otherwise files and requests from one row would reach the next.
        TearDown();
        SetUp();
        OpenGamePackage(c.package);
        // The configuration's address uses the version without its build, so the reply has to be
        // mapped under 1.2.0 for a package of "1.2.0+10".
        MapConfig(RemoteConfig("", ""), Engine::SemanticVersion::ParseLenient(c.package)->BaseVersion().ToString());
        if (c.persisted != nullptr) {
            WriteFile(InP("game_ver.txt"), c.persisted);
        } else {
            // A folder can't be read as a version file, and because it is not empty the wipe has
            // to remove it with its contents before the new version can be written there.
            fs::create_directories(InP("game_ver.txt/inner"));
        }
        // An existing local configuration turns seeding off. That lets the checks below tell the
        // outcomes apart: AssetBundleManifest.txt appears only if the wipe took this file away
        // first.
        WriteFile(InP("AppConfig.txt"), LocalConfig("", ""));
        WriteFile(InP("KodexManifest.txt"), "old\t1\tOLD\t1\n");
        WriteFile(InP("assets/Kodex/old"), "x");

        StartManager();
        ASSERT_TRUE(Completed()) << label;
        EXPECT_EQ(Exists(InP("assets/Kodex/old")), !c.wiped) << label;
        // A wipe removes the local configuration, so the manifests are seeded again.
        EXPECT_EQ(ReadFile(InP("KodexManifest.txt")), c.wiped ? "" : "old\t1\tOLD\t1\n") << label;
        EXPECT_EQ(Exists(InP("AssetBundleManifest.txt")), c.wiped) << label;
        // The recorded text is null only in a row that wipes, and the conditional builds just the
        // string it picks, so no string is made from null.
        EXPECT_EQ(ReadFile(InP("game_ver.txt")), c.wiped ? std::string(c.package) : std::string(c.persisted)) << label;
        if (c.line != nullptr) {
            EXPECT_TRUE(Logged(c.line)) << label;
        } else {
            // An unreadable version must leave an error that explains the wipe, because neither of
            // the usual comparison lines applies.
            bool explained = false;
            for (const auto& line : Console()) {
                explained = explained || (line.type == Engine::LogType::Error &&
                                          line.text.find("holds no version") != std::string::npos);
            }
            EXPECT_TRUE(explained) << label;
        }
    }
}

// "v1.2" is recorded as 1.2.0. Writing the text as it stood would fail the strict reading at the
// next start and wipe the directory on every run.
TEST_F(CLRUpdateMgrTest, APackagedVersionOnlyTheLenientReadingTakesIsRecordedInFullOnce)
{
    OpenGamePackage("v1.2");
    MapCurrentConfig();
    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_EQ(ReadFile(InP("game_ver.txt")), "1.2.0");
    EXPECT_EQ(CLRData::GameVersionStr, "1.2.0");

    // The next start reads the recorded form strictly and wipes nothing.
    WriteFile(InP("marker.txt"), "kept");
    // Back to zero, so that the wait below is for the second start and is not met by the first
    // one's completion.
    completions = 0;
    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_TRUE(Exists(InP("marker.txt")));
    EXPECT_EQ(CLRData::PersistAppVersion.ToString(), "1.2.0");
}

// The start value 0.0.1 stays in force throughout: it forms the configuration's address and is
// what gets recorded.
TEST_F(CLRUpdateMgrTest, APackagedTextThatIsNoVersionKeepsTheStartVersion)
{
    OpenGamePackage("not a version");
    MapConfig(RemoteConfig("", ""), "0.0.1");
    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_EQ(CLRData::GameVersionStr, "0.0.1");
    EXPECT_EQ(server->RequestCount(ConfigPath("0.0.1")), 1);
    EXPECT_EQ(ReadFile(InP("game_ver.txt")), "0.0.1");
}

TEST_F(CLRUpdateMgrTest, AValidationParseThatFailsDoesNotStopTheCheck)
{
    // The two texts fail in different ways, so their errors can be told apart: the packaged one is
    // not JSON, the one on disk is valid JSON but not an object.
    OpenGamePackage("1.2.0+10", "", {{"assets/AppConfig.txt", "{not json"}});
    MapCurrentConfig();
    WriteFile(InP("game_ver.txt"), "1.2.0+10");
    WriteFile(InP("AppConfig.txt"), "[1,2]");

    StartManager();
    ASSERT_TRUE(Completed());
    // Both readings were refused, the packaged one and the one in P, and the check went on.
    const std::vector<std::string>& errors = Log().errors;
    EXPECT_NE(std::ranges::find(errors, "版控加载> AppConfig 不是有效的 JSON 文档"), errors.end());
    EXPECT_NE(std::ranges::find(errors, "版控加载> AppConfig 不是 JSON 对象"), errors.end());
}

TEST_F(CLRUpdateMgrTest, TheWipeRemovesLinksNotWhatTheyPointTo)
{
    const fs::path outside = Root() / "outside";
    fs::create_directories(outside / "dir");
    WriteFile((outside / "file.txt").string(), "outside");
    WriteFile((outside / "dir" / "deep.txt").string(), "outside");
    // The links cover a folder, a file, and one nested inside a real folder that points back to
    // the parent of both targets. A removal that followed any of them would delete the files
    // outside.
    fs::create_directory_symlink(outside / "dir", InP("linkedDir"));
    fs::create_symlink(outside / "file.txt", InP("linkedFile"));
    fs::create_directories(InP("sub"));
    fs::create_directory_symlink(outside, InP("sub/nested"));
    // An older version than the package's is what sets off the wipe here.
    WriteFile(InP("game_ver.txt"), "1.1.0+1");
    OpenGamePackage("1.2.0+10");
    MapCurrentConfig();

    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_FALSE(Exists(InP("linkedDir")));
    EXPECT_FALSE(Exists(InP("linkedFile")));
    EXPECT_FALSE(Exists(InP("sub")));
    EXPECT_EQ(ReadFile((outside / "file.txt").string()), "outside");
    EXPECT_EQ(ReadFile((outside / "dir" / "deep.txt").string()), "outside");
    EXPECT_EQ(ReadFile(InP("game_ver.txt")), "1.2.0+10");
}

// A wipe that failed to refuse a root would empty the machine; inside a chroot "/" is a scratch
// folder, so a failing refusal costs that folder only.
// The run that wipes goes on logging and may still crash: its log files and its crash folder
// were in P.
TEST_F(CLRUpdateMgrTest, AWipeReopensTheLogFilesAndTheCrashFolder)
{
    OpenGamePackage("1.2.0+10");
    MapCurrentConfig();
    WriteFile(InP("game_ver.txt"), "1.1.0+1");
    WriteFile(InP("left-by-the-old-build.txt"), "x");
    // Puts the crash folder inside the directory about to be wiped, as it is in a running game.
    ASSERT_TRUE(Engine::CrashReporter::Init(P()));
    auto output = std::make_shared<UDLib::Utility::CDebugOut>();
    CSLib::Utility::CDebugOut::SetDefault(output);
    CSLib::Utility::CDebugOut::LogInfor("before the wipe");
    // The log file must be open before the wipe, or the test would only show that a first file
    // gets created.
    ASSERT_NE(output->NormalFile(), nullptr);

    StartManager();
    ASSERT_TRUE(Completed());
    CSLib::Utility::CDebugOut::LogInfor("after the wipe");
    // Detaches the output so that later tests don't write to it; the local pointer keeps it alive
    // for the checks below.
    CSLib::Utility::CDebugOut::SetDefault(nullptr);
    EXPECT_FALSE(Exists(InP("left-by-the-old-build.txt"))) << "the wipe did not run";
    ASSERT_NE(output->NormalFile(), nullptr);
    // Reads through the path, not the open handle. On Linux a deleted file can still be written
    // through its descriptor, so only a file found at this path shows that the log was reopened.
    EXPECT_NE(ReadFile(output->NormalFile()->CurrentPath()).find("after the wipe"), std::string::npos);
    EXPECT_EQ(Engine::CrashReporter::ReportDirectory(), (fs::path(P()) / "crash").string());
    EXPECT_TRUE(fs::is_directory(fs::path(P()) / "crash"));
}

// Files ending in .clrpart are removed at any depth while complete files stay. The link has that
// ending too, but both it and its target outside must be left alone.
TEST_F(CLRUpdateMgrTest, PartFilesLeftByAKilledRunAreRemovedAtStart)
{
    OpenGamePackage("1.2.0+10");
    MapCurrentConfig();
    WriteFile(InP("assets/Kodex/assembly-csharp.dll.bytes.dat.sig.clrpart"), "");
    WriteFile(InP("assets/AssetBundle/deep/ui.ab.clrpart"), "half");
    WriteFile(InP("assets/Kodex/kept.dat"), "kept");
    WriteFile((Root() / "outside.clrpart").string(), "not ours");
    fs::create_symlink(Root() / "outside.clrpart", InP("linked.clrpart"));

    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_FALSE(fs::exists(InP("assets/Kodex/assembly-csharp.dll.bytes.dat.sig.clrpart")));
    EXPECT_FALSE(fs::exists(InP("assets/AssetBundle/deep/ui.ab.clrpart")));
    EXPECT_EQ(ReadFile(InP("assets/Kodex/kept.dat")), "kept");
    EXPECT_TRUE(fs::is_symlink(InP("linked.clrpart")));
    EXPECT_EQ(ReadFile((Root() / "outside.clrpart").string()), "not ours");
}

// Root may change the root directly; another user becomes root of a user namespace of its own.
bool MayChangeRoot()
{
    // Root needs no namespace. For other users, call this only in a forked child: the kernel
    // refuses a new user namespace to a process with several threads, and the change can't be
    // undone.
    if (::geteuid() == 0) {
        return true;
    }
    // Read before unshare, because in the new namespace the ids show as the overflow id until the
    // maps are written.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER) != 0) {
        return false;
    }
    // The order matters: the kernel rejects an unprivileged gid_map until setgroups is denied.
    // Each temporary stream closes at the end of its statement, so each write takes effect before
    // the next. The maps make id 0 inside stand for this user outside, for a range of one id.
    std::ofstream("/proc/self/setgroups") << "deny";
    std::ofstream("/proc/self/uid_map") << "0 " << uid << " 1";
    std::ofstream("/proc/self/gid_map") << "0 " << gid << " 1";
    // The stream writes are not checked one by one; this final look at the user id shows whether
    // the user map took effect.
    return ::geteuid() == 0;
}

// The path is tried with one slash and with two, since a plain comparison with "/" would miss the
// second. The child reports through its exit code: 0 files kept, 1 files gone, 2 the change of
// root failed, 3 not permitted.
TEST(CLRUpdateMgrRootTest, TheWipeNeverRunsOnARoot)
{
    for (const char* root : {"/", "//"}) {
        const fs::path scratch = fs::temp_directory_path() / ("clr-root-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
        std::ofstream(scratch / "marker.txt") << "kept";
        // Text that is no version normally leads to a wipe, so the refusal is really put to the
        // test.
        std::ofstream(scratch / "game_ver.txt") << "no version";
        // A change of root lasts for the rest of the process, so it is confined to a child. The
        // child leaves with _exit, which skips the exit handlers and buffered output it inherited
        // from the test program.
        const pid_t child = ::fork();
        if (child == 0) {
            if (!MayChangeRoot()) {
                ::_exit(3);
            }
            // chroot does not move the working directory, so without the chdir it would still lie
            // outside the scratch folder.
            if (::chroot(scratch.c_str()) != 0 || ::chdir("/") != 0) {
                ::_exit(2);
            }
            Engine::Application::SetPersistentDataPath(root);
            {
                // The inner block destroys the manager before the files are checked; _exit would
                // not run its destructor.
                CLRUpdateMgr mgr;
                mgr.Start();
            }
            ::_exit(fs::exists("/marker.txt") && fs::exists("/game_ver.txt") ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by a signal has no exit code, so a crash is reported here before the codes
        // are looked at.
        EXPECT_TRUE(WIFEXITED(status)) << root;
        if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
            fs::remove_all(scratch);
            GTEST_SKIP() << "this machine lets this user neither be root nor make a user namespace, so no "
                            "private root can stand in for \"/\"";
        }
        EXPECT_EQ(WEXITSTATUS(status), 0) << root;
        // Looks again from the outside, in the real file system, so the verdict does not rest on
        // the child alone.
        EXPECT_TRUE(fs::exists(scratch / "marker.txt")) << root;
        fs::remove_all(scratch);
    }
}

// Nothing is mapped at the configuration's address, so every attempt fails. The request counts
// follow the rounds: 3 before the first dialog, 6 after one retry, then 7 because the next round
// succeeds at its first attempt.
TEST_F(CLRUpdateMgrTest, UnreachableConfigurationTriesThreeTimesThenAsksAndRetryTriesThreeMore)
{
    OpenGamePackage("1.2.0+10");
    StartManager();
    ASSERT_TRUE(DialogShown());

    EXPECT_EQ(server->RequestCount(ConfigPath()), 3);
    EXPECT_EQ(DialogMessage(), CLRUpdateString::APP_DOWNLOAD_CONFIG_ERROR);
    EXPECT_EQ(DialogTitle(), CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT);
    EXPECT_EQ(OkLabel(), "重试");
    EXPECT_EQ(CancelLabel(), "取消");
    EXPECT_FALSE(ProgressVisible());
    const std::string url = "https://" + server->HostAndPath(ConfigPath());
    EXPECT_EQ(CountLogged("版控地址 =" + url), 3);
    EXPECT_TRUE(
        Logged("版控加载> 获取版本更新配置失败，3次尝试都没有成功：serverUrl = " + url, Engine::LogType::Warning));
    // The middle of this line holds the reason for the failure, which varies, so only its start
    // and end are compared.
    bool attemptWarned = false;
    for (const auto& line : Console()) {
        attemptWarned = attemptWarned || (line.type == Engine::LogType::Warning &&
                                          line.text.starts_with("版控加载> 获取版本更新配置失败：") &&
                                          line.text.ends_with(" serverUrl = " + url));
    }
    EXPECT_TRUE(attemptWarned);

    ASSERT_TRUE(PressOk());
    // Pressing the button closes the dialog at once, so the wait below is for a new dialog and not
    // the old one.
    EXPECT_FALSE(DialogOpen());
    ASSERT_TRUE(DialogShown());
    EXPECT_EQ(server->RequestCount(ConfigPath()), 6);

    // The second round may succeed.
    MapCurrentConfig();
    ASSERT_TRUE(PressOk());
    ASSERT_TRUE(Completed());
    EXPECT_EQ(server->RequestCount(ConfigPath()), 7);
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
}

TEST_F(CLRUpdateMgrTest, CancelInTheConfigurationDialogQuits)
{
    OpenGamePackage("1.2.0+10");
    StartManager();
    ASSERT_TRUE(DialogShown());
    ASSERT_TRUE(PressCancel());
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
}

// A body that says nothing usable is a failed attempt: three of them, then the retry dialog.
TEST_F(CLRUpdateMgrTest, UnusableConfigurationsAreFailedAttempts)
{
    struct Case {
        const char* name;
        std::string body;
        const char* line;
    };
    OpenGamePackage("1.2.0+10");
    std::string missingKey = RemoteConfig("35", "m35");
    // Changes the key to another of the same length, so the JSON stays valid and only the required
    // CSMD5 is missing.
    missingKey.replace(missingKey.find("\"CSMD5\""), 7, "\"CSMD6\"");
    std::string badLines = RemoteConfig("35", "m35");
    // The 16 characters replaced run up to and including the opening bracket. The old array moves
    // under "unused", which keeps the document valid and leaves only HotUpdateUrl with the wrong
    // type.
    badLines.replace(badLines.find("\"HotUpdateUrl\":["), 16, "\"HotUpdateUrl\":\"x\",\"unused\":[");
    std::string numberLine = RemoteConfig("35", "m35");
    numberLine.replace(numberLine.find("\"HotUpdateUrl\":["), 16, "\"HotUpdateUrl\":[3091],\"unused\":[");
    // A usable document made too long by blanks: refused while it arrives, not after.
    std::string oversized = RemoteConfig("35", "m35");
    // Blanks after the opening brace are legal JSON, so size is the only reason left to refuse it.
    oversized.insert(1, std::string(CLRJsonData::kMaxBytes, ' '));

    const Case cases[] = {
        {"not JSON", "<html>busy</html>", "版控加载> 从版控文件中获取 android 节点配置失败，请检查版控文件"},
        {"empty", "", "版控加载> 从版控文件中获取 android 节点配置失败，请检查版控文件"},
        {"missing key", missingKey, "版控加载> 解析远程版控文件失败"},
        {"HotUpdateUrl not an array", badLines, "版控加载> 解析远程版控文件失败"},
        {"HotUpdateUrl of a number", numberLine, "版控加载> 解析远程版控文件失败"},
        // The line ends with the configuration's address, appended below.
        {"over the size limit", oversized, "版控加载> 版控文件超过 4194304 字节，已中止下载：serverUrl = "},
        {"not an object", "[1,2,3]", "版控加载> 解析远程版控文件失败"},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        OpenGamePackage("1.2.0+10");
        MapConfig(c.body);
        StartManager();
        ASSERT_TRUE(DialogShown()) << c.name;
        EXPECT_EQ(server->RequestCount(ConfigPath()), 3) << c.name;
        // The address belongs to the server set up in this round, so it can't be written in the
        // table.
        const std::string line = std::string(c.line).ends_with("serverUrl = ")
                                     ? c.line + ("https://" + server->HostAndPath(ConfigPath()))
                                     : std::string(c.line);
        EXPECT_EQ(CountLogged(line), 3) << c.name;
        EXPECT_EQ(DialogMessage(), CLRUpdateString::APP_DOWNLOAD_CONFIG_ERROR) << c.name;
        EXPECT_EQ(completions, 0) << c.name;
        // The download lines were not taken from the failed document.
        EXPECT_NE(CLRConsts::serverCdn(), "x") << c.name;
        // Neither bad value may end up as a download root: not the string that stood in for the
        // array, nor the number turned into text.
        EXPECT_NE(CLRConsts::serverCdn(), "3091") << c.name;
    }
}

// A package without its endpoint would send "https:///3091/..." to the address 0.0.12.19.
TEST_F(CLRUpdateMgrTest, AnEndpointWithoutAHostIsNeverAsked)
{
    // Both values leave the address without a host: the empty one entirely, "/vc" with a path
    // alone. The dialog must come without a single request being sent, unlike an unreachable
    // server, which is tried three times.
    for (const char* endpoint : {"", "/vc"}) {
        SCOPED_TRACE(std::string("versionUrl = \"") + endpoint + "\"");
        TearDown();
        SetUp();
        OpenPackage({{"assets/game_ver.txt", "1.2.0+10"}}, std::string(R"({"versionUrl":")") + endpoint + R"("})");
        MapCurrentConfig();
        StartManager();
        ASSERT_TRUE(DialogShown());
        EXPECT_EQ(DialogMessage(), CLRUpdateString::APP_DOWNLOAD_CONFIG_ERROR);
        EXPECT_EQ(DialogTitle(), CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT);
        EXPECT_EQ(server->RequestCount(ConfigPath()), 0);
        EXPECT_EQ(server->TotalRequests(), 0);
        bool errorLine = false;
        for (const auto& line : Console()) {
            errorLine = errorLine || (line.type == Engine::LogType::Error &&
                                      line.text.starts_with("版控加载> 版控地址无效，请检查构建设置 versionUrl："));
        }
        EXPECT_TRUE(errorLine);
        EXPECT_EQ(completions, 0);
    }
}

TEST_F(CLRUpdateMgrTest, EqualAssemblyVersionsCompleteWithoutAManifestRequest)
{
    OpenGamePackage("1.2.0+10");
    WriteFile(InP("game_ver.txt"), "1.2.0+10");
    WriteFile(InP("AppConfig.txt"), LocalConfig("35", "m35"));
    MapConfig(RemoteConfig("35", "m35"));
    // The manifest is there to be fetched, so the zero counts below mean that it was not asked
    // for, not that it was missing.
    MapKodex(1, "35", {{"game.dll", "new"}});
    // A choice of line left over from an earlier update. Completing without an update must clear
    // it in the file as well.
    Engine::StoredSettings::Instance().SetInt(CLRUpdateMgr::kConfirmDownloadKey, 2);
    Engine::StoredSettings::Instance().Save();

    StartManager();
    ASSERT_TRUE(Completed());
    // Gives a late request or a second completion a few frames to show up before the counts are
    // checked.
    RunFrames(3);
    EXPECT_EQ(server->RequestCount(ManifestPath(1, "35")), 0);
    EXPECT_EQ(server->RequestCount(ManifestPath(2, "35")), 0);
    EXPECT_EQ(StoredConfirmDownload(), 0);
    EXPECT_TRUE(Logged("版控加载> 解析本地版控文件成功"));
    EXPECT_TRUE(Logged("资源热更新 >  本地版本：35，远程版本：35"));
    EXPECT_TRUE(Logged("资源热更新 > 开始更新检查！！" + Line(1) + " : " + Line(2)));
    EXPECT_EQ(completions, 1);
}

TEST_F(CLRUpdateMgrTest, AMalformedLocalConfigurationIsDeletedAndTheRemoteOneStillFetched)
{
    OpenGamePackage("1.2.0+10");
    WriteFile(InP("game_ver.txt"), "1.2.0+10");
    // The recorded version matches the package's, so no wipe removes this file; it goes because it
    // can't be parsed.
    WriteFile(InP("AppConfig.txt"), "{\"CSVersion\": truncated");
    MapCurrentConfig();

    StartManager();
    ASSERT_TRUE(Completed());
    EXPECT_TRUE(Logged("版控加载> 读取本地AppConfig.txt ： " + InP("AppConfig.txt")));
    EXPECT_TRUE(Logged("版控加载> 解析本地版控文件失败"));
    EXPECT_EQ(server->RequestCount(ConfigPath()), 1);
    // Written again from the (empty) local record at completion.
    EXPECT_TRUE(CLRConfig::ParseLocalAppConfig(ReadFile(InP("AppConfig.txt"))));
}

TEST_F(CLRUpdateMgrTest, IdentityValuesAreEscapedInTheConfigurationAddress)
{
    OpenGamePackage("1.2.0+10");
    // Each value would change the address if used raw: the slash would add a segment, ".." would
    // climb one, and the question mark would start a query. Escaped they become a%2Fb, %2E%2E and
    // config_x%3Fy.json.
    WriteFile(InP("op_game_id.txt"), "a/b");
    WriteFile(InP("op_id.txt"), "..");
    WriteFile(InP("suffix.txt"), "_x?y");
    StartManager();
    ASSERT_TRUE(DialogShown());
    EXPECT_TRUE(Logged("版控地址 =https://" + server->HostAndPath("/vc") + "/a%2Fb/%2E%2E/1.2.0/config_x%3Fy.json"));
}

TEST_F(CLRUpdateMgrTest, AManagerDroppedMidFlightEndsQuietly)
{
    OpenGamePackage("1.2.0+10");
    server->Map(ConfigPath(), TestSupport::Reply(RemoteConfig("", "")));
    // Holds the reply back so that the request is certain to be open when the manager goes away;
    // the wait below confirms that it has reached the server.
    server->Hold(ConfigPath());
    StartManager();
    ASSERT_TRUE(RunUntil([&] { return server->HeldCount(ConfigPath()) == 1; }));
    manager.reset();
    // The reply goes out after the drop; a request still open would finish and reach the manager.
    server->Release(ConfigPath());
    ASSERT_TRUE(RunUntil(
        [&] { return server->HeldCount(ConfigPath()) == 0 && Engine::WebRequestManager::ActiveCount() == 0; }));
    // Extra frames in which a callback to the destroyed manager would run if the request had not
    // been dropped with it.
    RunFrames(30);
    EXPECT_EQ(completions, 0);
    EXPECT_FALSE(Logged("资源热更新 > 获取远端配置完成"));
}

TEST_F(CLRUpdateMgrTest, LineSwitchAndRemoteRoot)
{
    OpenGamePackage("1.2.0+10");
    CLRConsts::serverCdn() = "cdn1.example/game";
    CLRConsts::serverCdn2() = "cdn2.example/game";

    EXPECT_EQ(CLRUpdateMgr::GetRemoteRoot(), "cdn1.example/game");
    EXPECT_EQ(CLRUpdateMgr::s_SelectedCDN, "cdn1.example/game");
    CLRUpdateMgr::ChangeCDN();
    EXPECT_EQ(CLRUpdateMgr::GetRemoteRoot(), "cdn2.example/game");
    EXPECT_EQ(StoredConfirmDownload(), 2);
    EXPECT_TRUE(Logged("热更新> 更新开始， 线路2"));
    CLRUpdateMgr::ChangeCDN();
    EXPECT_EQ(CLRUpdateMgr::GetRemoteRoot(), "cdn1.example/game");
    EXPECT_EQ(StoredConfirmDownload(), 1);
    EXPECT_TRUE(Logged("热更新> 更新开始， 线路1"));

    CLRUpdateMgr::ResetState();
    CLRConsts::serverCdn().clear();
    EXPECT_EQ(CLRUpdateMgr::GetRemoteRoot(), "");
}

TEST_F(CLRUpdateMgrTest, IdentityLookupsAndTheCachedAssetPackDir)
{
    // The package leaves out the game id and the suffix, so the checks below show their defaults,
    // "3091" and an empty text. The version is padded to show that it is trimmed.
    OpenPackage({{"assets/game_ver.txt", " 1.2.0+10\n"}, {"assets/op_id.txt", "77"}}, "{}");
    EXPECT_EQ(CLRUpdateMgr::GetOpGameId(), "3091");
    EXPECT_EQ(CLRUpdateMgr::GetOpId(), "77");
    EXPECT_EQ(CLRUpdateMgr::GetSuffix(), "");
    EXPECT_EQ(CLRUpdateMgr::getText("op_id.txt", "x"), "77");
    EXPECT_EQ(CLRUpdateMgr::GetGameVersion(), "1.2.0+10");
    EXPECT_EQ(CLRUpdateMgr::getPlatformName(), "android");

    // The base.apk in the path is replaced by split_main.apk and "!assets" is added. The result is
    // cached at first use, so the later data path has no effect until ResetState; a path without
    // base.apk just gets the ending.
    Engine::Application::SetDataPath("/data/app/com.example-1/base.apk");
    EXPECT_EQ(CLRUpdateMgr::AssetPackDir(), "/data/app/com.example-1/split_main.apk!assets");
    Engine::Application::SetDataPath("/elsewhere");
    EXPECT_EQ(CLRUpdateMgr::AssetPackDir(), "/data/app/com.example-1/split_main.apk!assets");
    CLRUpdateMgr::ResetState();
    EXPECT_EQ(CLRUpdateMgr::AssetPackDir(), "/elsewhere!assets");
}

TEST_F(CLRUpdateMgrTest, DisplaySizeText)
{
    // The unit changes only above 1048576 bytes: exactly that many still shows as 1024.0KB, and
    // one byte more as 1.0MB. 1536 bytes divided by 1024 gives 1.5KB.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.0KB"}, {1536.0f, "1.5KB"}, {1048576.0f, "1024.0KB"}, {1048577.0f, "1.0MB"}, {1572864.0f, "1.5MB"},
    };
    for (const auto& [size, text] : cases) {
        EXPECT_EQ(CLRUpdateMgr::GetDisplaySizeStr(size), text) << size;
    }
}

TEST_F(CLRUpdateMgrTest, FreeSpaceComesFromTheStorageQuery)
{
    CLRUpdateMgr mgr;
    Engine::StorageSpace::SetOverrideMiB(12);
    EXPECT_EQ(mgr.CheckAvailableSpace(), 12);
    // 2 to the power of 40 does not fit the 32-bit result, so it is held at the maximum. Plain
    // narrowing would give 0, which would look like a full disk.
    Engine::StorageSpace::SetOverrideMiB(std::int64_t{1} << 40);
    EXPECT_EQ(mgr.CheckAvailableSpace(), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(mgr.CacheCLRDir(), P() + "/assets/Kodex");
    EXPECT_EQ(mgr.CacheBundleDir(), P() + "/assets/AssetBundle");
}

}  // namespace
