// Runs the built pelago-content executable: the options reach the library, and bad arguments end
// with a message and a non-zero exit.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>

#include <gtest/gtest.h>

#include "tests/tools/content/support/ContentTestDir.h"

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};

fs::path Executable()
{
    return fs::read_symlink("/proc/self/exe").parent_path() / "pelago-content";
}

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
    ToolRun Execute(const std::vector<std::string>& arguments) const
    {
        std::string command = Quoted(Executable().string());
        for (const std::string& argument : arguments) {
            command += " " + Quoted(argument);
        }
        command += " 2>&1";
        ToolRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return run;
        }
        std::array<char, 4096> buffer{};
        while (std::size_t count = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
            run.output.append(buffer.data(), count);
        }
        const int status = ::pclose(pipe);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return run;
    }

    std::string Path(const std::string& relative) const { return (Root() / relative).string(); }
};

TEST_F(ContentCommandLineTest, BadArgumentsExitNonZeroWithAMessage)
{
    ASSERT_TRUE(fs::exists(Executable())) << Executable();
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {{}, "subcommand"},
        {{"nonsense"}, "subcommand"},
        {{"publish", "--kind", "Kodex", "--version", "1", "--source", Path("src")}, "--cdn"},
        {{"publish", "--kind", "Kodex", "--version", "../1", "--source", Path("src"), "--cdn", Path("cdn")},
         "must be one folder name"},
        {{"config", "--root", Path("www"), "--opgameid", "1", "--opid", "2", "--version", "1.0.0", "--cs-version", "1",
          "--cs-md5", "1", "--line", "a", "--line", "b", "--line", "c"},
         "line"},
        {{"config", "--root", Path("www"), "--opgameid", "1", "--opid", "2", "--version", "1.0.0", "--cs-version", "1",
          "--cs-md5", "1", "--line", "a", "--field", "noequals"},
         "KEY=VALUE"},
        {{"pack-code", "--signing-key", Path("none.pem"), "--out", Path("out"), Path("x.dll")}, "signing key"},
    };
    for (const Case& each : cases) {
        const ToolRun run = Execute(each.arguments);
        EXPECT_NE(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find(each.message), std::string::npos) << run.output;
    }
    EXPECT_FALSE(fs::exists(Root() / "cdn"));
    EXPECT_FALSE(fs::exists(Root() / "www"));
}

TEST_F(ContentCommandLineTest, EverySubcommandHasHelpAndAPublishRuns)
{
    for (const char* subcommand : {"keygen", "pack-code", "bundle", "publish", "config", "package"}) {
        const ToolRun run = Execute({subcommand, "--help"});
        EXPECT_EQ(run.exitCode, 0) << subcommand << ": " << run.output;
        EXPECT_NE(run.output.find("--"), std::string::npos) << subcommand;
    }
    ASSERT_EQ(Execute({"keygen", "--out-private", Path("k.pem"), "--out-public", Path("k.pub")}).exitCode, 0);
    Write("src/Game.DLL", "code");
    const ToolRun packed = Execute({"pack-code", "--signing-key", Path("k.pem"), "--out", Path("kodex"), Path("src/Game.DLL")});
    ASSERT_EQ(packed.exitCode, 0) << packed.output;
    const ToolRun published = Execute({"publish", "--kind", "Kodex", "--version", "1", "--source", Path("kodex"), "--cdn", Path("cdn")});
    EXPECT_EQ(published.exitCode, 0) << published.output;
    EXPECT_EQ(FilesIn(Root() / "cdn/Kodex/version_1"),
              (std::vector<std::string>{"ResourceManifest_hash.txt", "game.dll", "game.dll.sig"}));
    const ToolRun config = Execute({"config", "--root", Path("www"), "--opgameid", "3091", "--opid", "2150", "--version",
                                "1.0.0", "--cs-version", "1", "--cs-md5", "1", "--line", "127.0.0.1:8080/cdn"});
    EXPECT_EQ(config.exitCode, 0) << config.output;
    EXPECT_TRUE(fs::exists(Root() / "www/3091/2150/1.0.0/config.json"));
}

}  // namespace
