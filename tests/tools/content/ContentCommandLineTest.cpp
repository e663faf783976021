// Runs the built pelago-content executable: the options reach the library, and bad arguments end
// with a message and a non-zero exit.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <map>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/tools/content/support/ContentTestDir.h"

namespace {

namespace fs = std::filesystem;

// The -1 default also means "no exit code": it stays when the pipe could not be opened and is set
// again when the shell did not end by a normal exit. A real exit code lies between 0 and 255, so
// no expected value in a case can match it by accident.
struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

// The link /proc/self/exe names the running test binary, so the tool is looked up beside it
// whatever the working directory is. This needs both executables in one folder and a Linux /proc;
// read_symlink throws when the link cannot be read.
fs::path Executable()
{
    return fs::read_symlink("/proc/self/exe").parent_path() / "pelago-content";
}

// Inside single quotes a POSIX shell takes each character literally, except the quote itself. That
// one is written by closing the quotes, adding an escaped quote and opening them again: it's
// becomes 'it'\''s'. An empty text becomes '', so it still reaches the tool as an argument instead
// of vanishing from the command.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

class ContentCommandLineTest : public ContentTest::ContentTestDir {
protected:
    // Runs the tool through the shell and waits for it to end. Each argument goes through Quoted,
    // so blanks, quotes, braces and '<' in a test value reach the tool unchanged.
    ToolRun Execute(const std::vector<std::string>& arguments) const
    {
        std::string command = Quoted(Executable().string());
        for (const std::string& argument : arguments) {
            command += " " + Quoted(argument);
        }
        // popen in mode "r" captures standard output only. The redirection stays outside the
        // quoting, since the shell itself must act on it; it brings error messages into the same
        // text.
        command += " 2>&1";
        ToolRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return run;
        }
        std::array<char, 4096> buffer{};
        // fread returns 0 at the end of the output, which ends the loop. Only count bytes are
        // appended, because the last read seldom fills the buffer. Reading to the end before
        // pclose also keeps the tool from being cut off while it still writes.
        while (std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            run.output.append(buffer.data(), count);
        }
        // pclose waits for the shell and returns a wait status, not the exit code: an exit with
        // 106 arrives as 106 * 256 = 27136, from which WEXITSTATUS takes 106. A failed pclose
        // gives -1, which WIFEXITED rejects, so exitCode is -1 then too.
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    std::string Path(const std::string& relative) const { return (Root() / relative).string(); }
};

// A user's working tree: keys, plain code, a packed folder, package sources, a bundle folder and
// a CDN folder with version 2 published. Every misuse below must leave all of it as it was.
class ContentMisuseTest : public ContentCommandLineTest {
protected:
    // An ASSERT that fails in here ends the setup, and GoogleTest then skips the test body, so no
    // case runs against half a tree.
    void SetUp() override
    {
        // This override replaces the base's SetUp, which GoogleTest would otherwise call itself,
        // so it has to be called by hand before the folder is used.
        ContentCommandLineTest::SetUp();
        ASSERT_EQ(Execute({"keygen", "--out-private", Path("k.pem"), "--out-public", Path("k.pub")}).exitCode, 0);
        Write("code/game.dll", "plain code");
        // These four files are the ones the case with an empty content root reports as lacking.
        // With them present, a refused package fails for the reason its case names.
        Write("assets/AppConfig.txt", "{}");
        Write("assets/op_game_id.txt", "3091");
        Write("assets/op_id.txt", "2150");
        Write("assets/game_ver.txt", "1.0.0+1");
        Write("settings.json", R"({"serverCdn": "cdn.example/x"})");
        Write("main/scenes/Main.json", R"({"objects": []})");
        Write("broken/scenes/Main.json", "{\n  \"objects\": [,]\n}");
        Write("src/a.txt", "content 2");
        Write("my-notes.txt", "do not lose me");
        // The empty folder serves twice: as a content root without files, and as a real folder to
        // step through in paths such as empty/../assets.
        fs::create_directories(Root() / "empty");
        // The link gives assets a second spelling that a comparison of path texts would not
        // recognise as the same folder.
        fs::create_directory_symlink(Root() / "assets", Root() / "assets-link");
        // With version 2 in place, publishing 1 is a step back and publishing 3 a step forward;
        // the tests below use both.
        ASSERT_EQ(
            Execute({"publish", "--kind", "Kodex", "--version", "2", "--source", Path("src"), "--cdn", Path("cdn")})
                .exitCode,
            0);
    }

    // Every file below the test folder with its bytes (links by their target).
    std::map<std::string, std::string> Snapshot() const
    {
        // The map sorts by name, so two snapshots compare equal whatever order the directory
        // iterator delivers the entries in.
        std::map<std::string, std::string> files;
        for (auto it = fs::recursive_directory_iterator(Root()); it != fs::recursive_directory_iterator(); ++it) {
            const std::string name = it->path().lexically_relative(Root()).generic_string();
            // Links are tested first because is_regular_file follows them. The iterator does not
            // descend into linked folders by default, so assets-link appears once, by its target,
            // and the files behind it only under assets.
            if (it->is_symlink()) {
                files[name] = "-> " + fs::read_symlink(it->path()).string();
            } else if (it->is_regular_file()) {
                files[name] = Read(it->path());
            } else {
                // Folders are recorded too, marked by a slash, so a refused run that leaves just
                // an empty folder behind still changes the snapshot.
                files[name + "/"] = "";
            }
        }
        return files;
    }

    // The out argument is passed on as given, so callers wrap it in Path themselves and one can
    // name /tmp. The assets are taken below Root(), and so are the settings unless their text
    // starts with '{', which is passed on as inline JSON.
    std::vector<std::string> Package(const std::string& out, const std::string& assets = "assets",
                                     const std::string& settings = "settings.json") const
    {
        return {"package",
                "--out",
                out,
                "--app-id",
                "com.example.game",
                "--version",
                "1.0.0+1",
                "--build-settings",
                settings.starts_with('{') ? settings : Path(settings),
                "--assets",
                Path(assets)};
    }

    // Only the version and the digest vary, so a refusal can be traced to one of these two.
    std::vector<std::string> Config(const std::string& csVersion, const std::string& csMd5) const
    {
        return {"config", "--root",       Path("www"), "--opgameid", "3091", "--opid", "2150",         "--version",
                "1.0.0",  "--cs-version", csVersion,   "--cs-md5",   csMd5,  "--line", "cdn.example/x"};
    }

    // The version is passed on unchecked, since malformed ones are what several cases test. The
    // kind is the one SetUp has published as version 2.
    std::vector<std::string> PublishTo(const std::string& version, const std::string& source,
                                       const std::string& cdn) const
    {
        return {"publish", "--kind", "Kodex", "--version", version, "--source", Path(source), "--cdn", Path(cdn)};
    }
};

// All cases share one tree and one snapshot taken before the first run. This works only because a
// refused run must change nothing; if one does write, its own case fails first and later ones may
// follow.
TEST_F(ContentMisuseTest, MisuseIsRefusedWithItsReasonAndEveryInputIsLeftByteForByte)
{
    // Without the executable the shell itself would fail every case with its own error, so the
    // test stops here and shows the path it tried.
    ASSERT_TRUE(fs::exists(Executable())) << Executable();
    // The cases expect 106 for a missing subcommand or option, 109 for an unknown subcommand, and
    // 1 for input that the chosen command refuses. The message need only occur somewhere in the
    // output.
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // A well-formed digest, so the case with version 02 fails for its leading zero and not for the
    // digest.
    const std::string validMd5(32, 'A');
    // Expected columns count from 1: in {"a" 1} the brace is 1, the quoted name 2 to 4, the blank
    // 5, and the unexpected digit 6. The path assets-link/.. resolves to the parent of assets,
    // which is Root(), so that folder holds code/game.dll one level down.
    const std::vector<Case> cases = {
        {"no subcommand", {}, 106, "a subcommand is required: keygen, pack-code, bundle, publish, config, package"},
        {"unknown subcommand",
         {"frob"},
         109,
         "unknown subcommand \"frob\"; the subcommands are keygen, pack-code, bundle, publish, config, package"},
        {"a required option missing",
         {"publish", "--kind", "Kodex", "--version", "1", "--source", Path("src")},
         106,
         "--cdn"},
        {"package over one of its assets", Package(Path("assets/AppConfig.txt")), 1, "lies inside --assets"},
        {"package into the assets through a link", Package(Path("assets-link/app.pkg")), 1, "lies inside --assets"},
        {"package into the assets by a ..", Package(Path("empty/../assets/app.pkg")), 1, "lies inside --assets"},
        {"package over its build settings", Package(Path("empty/../settings.json")), 1,
         "is the input " + Path("settings.json")},
        {"package at a folder", Package("/tmp"), 1, "--out /tmp is a folder; name the file to write"},
        {"package of an empty content root", Package(Path("app.pkg"), "empty"), 1,
         "lacks op_game_id.txt, op_id.txt, game_ver.txt, AppConfig.txt: the launcher needs the identity files"},
        {"package with broken inline settings", Package(Path("app.pkg"), "assets", "{\"a\" 1}"), 1,
         "--build-settings is not valid JSON: parse error at line 1, column 6"},
        {"pack-code into the folder of its input",
         {"pack-code", "--signing-key", Path("k.pem"), "--out", Path("code"), Path("code/game.dll")},
         1,
         "--out " + Path("code") + " holds the input " + Path("code/game.dll")},
        {"pack-code into a link to the folder of its input",
         {"pack-code", "--signing-key", Path("k.pem"), "--out", Path("assets-link/.."), Path("code/game.dll")},
         1,
         "holds the input"},
        {"pack-code over a file",
         {"pack-code", "--signing-key", Path("k.pem"), "--out", Path("my-notes.txt"), Path("code/game.dll")},
         1,
         "is not a folder"},
        {"publish into a CDN folder inside the source", PublishTo("3", "src", "src/cdn"), 1,
         "--cdn " + Path("src/cdn") + " lies inside --source " + Path("src")},
        {"publish with the CDN folder as the source", PublishTo("3", "cdn", "cdn"), 1, "lies inside --source"},
        {"publish below the highest version", PublishTo("1", "main", "cdn"), 1,
         "version 2 of Kodex is published, higher than 1; pass --force to publish a lower version"},
        {"bundle of a broken document",
         {"bundle", "--out", Path("main.dat"), Path("broken")},
         1,
         "scenes/Main.json is not valid JSON: parse error at line 2, column 15"},
        {"bundle over a file of its folder",
         {"bundle", "--out", Path("main/scenes/Main.json"), Path("main")},
         1,
         "lies inside " + Path("main")},
        {"config with a short digest", Config("2", "1"), 1, "--cs-md5 \"1\" must be 32 hex digits"},
        {"config with a leading zero", Config("02", validMd5), 1, "--cs-version \"02\" must be a whole number"},
    };
    std::vector<Case> all = cases;
    // The version with bytes EF BC 92 is the full-width digit two in UTF-8: it looks like a number
    // but is not an ASCII digit.
    for (const char* version : {"abc", "-1", " 1", "1.5", "\xEF\xBC\x92", "01", ""}) {
        all.push_back({"publish of a version that is no whole number", PublishTo(version, "src", "cdn"), 1,
                       "--version \"" + std::string(version) + "\" must be a whole number"});
    }
    const std::map<std::string, std::string> before = Snapshot();
    for (const Case& each : all) {
        const ToolRun run = Execute(each.arguments);
        // EXPECT rather than ASSERT lets the remaining cases run after a failure; each line
        // carries the case's description and the tool's output.
        EXPECT_EQ(run.exitCode, each.exitCode) << each.what << ": " << run.output;
        EXPECT_NE(run.output.find(each.message), std::string::npos) << each.what << ": " << run.output;
        EXPECT_EQ(Snapshot(), before) << each.what;
    }
}

// These texts are matched literally, so rewording the help means changing them here. Execute
// starts the tool by its full path, yet the usage line must show the bare name directly after
// "Usage: ".
TEST_F(ContentMisuseTest, TheUsageLineNamesTheToolAndTheHelpSaysWhatIsAccepted)
{
    const ToolRun package = Execute({"package", "--help"});
    EXPECT_NE(package.output.find("Usage: pelago-content package"), std::string::npos) << package.output;
    EXPECT_NE(package.output.find("a JSON object inline (text starting with '{') or a file holding one"),
              std::string::npos)
        << package.output;
    const ToolRun packCode = Execute({"pack-code", "--help"});
    EXPECT_NE(packCode.output.find("<lower-case name> and <lower-case name>.sig"), std::string::npos)
        << packCode.output;
}

// The counterpart of the misuse cases on the same tree: the lower version refused there passes
// once --force is added. The folder out does not exist beforehand, so the package command has to
// create it.
TEST_F(ContentMisuseTest, InlineBuildSettingsAndALowerVersionWithForceAreAccepted)
{
    const ToolRun package = Execute(Package(Path("out/app.pkg"), "assets", R"({"serverCdn": "cdn.example/x"})"));
    EXPECT_EQ(package.exitCode, 0) << package.output;
    EXPECT_TRUE(fs::exists(Root() / "out/app.pkg"));
    std::vector<std::string> forced = PublishTo("1", "main", "cdn");
    forced.push_back("--force");
    const ToolRun published = Execute(forced);
    EXPECT_EQ(published.exitCode, 0) << published.output;
}

TEST_F(ContentMisuseTest, APublishSaysWhichLeftoversOfKilledRunsItRemoved)
{
    // Write returns the path of the file, so its parent is the staging folder itself. No running
    // process holds that folder, which is what makes it a leftover.
    const fs::path leftover = Write("cdn/Kodex/.staging-00000001-00000000/a.txt", "half").parent_path();
    const ToolRun published = Execute(PublishTo("3", "src", "cdn"));
    EXPECT_EQ(published.exitCode, 0) << published.output;
    EXPECT_NE(
        published.output.find("removed " + leftover.string() + ", left by a publish that ended before it finished"),
        std::string::npos)
        << published.output;
    EXPECT_FALSE(fs::exists(leftover));
}

// Derives from the plain fixture, so the test starts without the misuse tree and builds what it
// needs in order: keys, then packed code signed with them, then a publish of the packed folder.
TEST_F(ContentCommandLineTest, EverySubcommandHasHelpAndAPublishRuns)
{
    for (const char* subcommand : {"keygen", "pack-code", "bundle", "publish", "config", "package"}) {
        const ToolRun run = Execute({subcommand, "--help"});
        EXPECT_EQ(run.exitCode, 0) << subcommand << ": " << run.output;
        EXPECT_NE(run.output.find("--"), std::string::npos) << subcommand;
    }
    ASSERT_EQ(Execute({"keygen", "--out-private", Path("k.pem"), "--out-public", Path("k.pub")}).exitCode, 0);
    // The mixed-case name shows that pack-code lowers it: the published folder lists game.dll and
    // game.dll.sig.
    Write("src/Game.DLL", "code");
    const ToolRun packed =
        Execute({"pack-code", "--signing-key", Path("k.pem"), "--out", Path("kodex"), Path("src/Game.DLL")});
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    const ToolRun published =
        Execute({"publish", "--kind", "Kodex", "--version", "1", "--source", Path("kodex"), "--cdn", Path("cdn")});
    EXPECT_EQ(published.exitCode, 0) << published.output;
    EXPECT_EQ(FilesIn(Root() / "cdn/Kodex/version_1"),
              (std::vector<std::string>{"ResourceManifest_hash.txt", "game.dll", "game.dll.sig"}));
    // The output path is built from the options as root/opgameid/opid/version/config.json. The
    // digest here is in lower-case hex, which is accepted as well.
    const ToolRun config =
        Execute({"config", "--root", Path("www"), "--opgameid", "3091", "--opid", "2150", "--version", "1.0.0",
                 "--cs-version", "1", "--cs-md5", std::string(32, 'a'), "--line", "127.0.0.1:8080/cdn"});
    EXPECT_EQ(config.exitCode, 0) << config.output;
    EXPECT_TRUE(fs::exists(Root() / "www/3091/2150/1.0.0/config.json"));
}

}  // namespace
