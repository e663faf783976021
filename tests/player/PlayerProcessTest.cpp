// The built pelago-player as a person or a script runs it: its exit status and what it prints.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "tests/player/support/PlayerTestPackage.h"

namespace {

namespace fs = std::filesystem;

// The status stays -1 unless the command exited normally, and no test expects -1, so an abnormal
// end cannot pass for a real exit status.
struct PlayerRun {
    int status = -1;
    std::string out;
    std::string err;
};

class PlayerProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and a random number keep test processes that run at the same time out of
        // each other's folders.
        std::random_device seed;
        m_root =
            fs::temp_directory_path() / ("player-test-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
        fs::create_directories(m_root);
    }

    void TearDown() override
    {
        // The error_code overload reports a failed removal without throwing, so cleaning up cannot
        // fail a test.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // The player beside this test's executable (both land in the build's bin folder).
    static fs::path Player() { return fs::read_symlink("/proc/self/exe").parent_path() / "pelago-player"; }

    // Runs the player with stdin from /dev/null (no terminal) and its own data and settings.
    PlayerRun RunPlayer(const std::string& package, const std::string& extra = "") const
    {
        // The extra text is added unquoted, so the shell splits "--answer 2" into two arguments.
        // The paths stand in single quotes and so must not contain one. The folder P is not
        // created here, which lets tests check whether the player made it.
        return RunCommand("", "'" + package + "' --data-dir '" + (m_root / "P").string() + "' --settings '" +
                                  (m_root / "settings.json").string() + "' --virtual-clock --headless " + extra);
    }

    // The player with these (shell-quoted) arguments, behind an optional `env ...` prefix.
    PlayerRun RunCommand(const std::string& environment, const std::string& arguments) const
    {
        const fs::path player = Player();
        // ASSERT_TRUE would not compile here because it returns nothing from a function that has
        // to return a PlayerRun. After a failure the command still runs and fails.
        EXPECT_TRUE(fs::exists(player)) << "build the pelago-player target first: " << player;
        const fs::path out = m_root / "out.txt";
        const fs::path err = m_root / "err.txt";
        // The cd makes relative names such as s.json land in the test's own folder, where TearDown
        // removes them. The environment prefix is joined straight to the quoted player path, so it
        // has to end with a space.
        const std::string command = "cd '" + m_root.string() + "' && " + environment + "'" + player.string() + "' " +
                                    arguments + " < /dev/null > '" + out.string() + "' 2> '" + err.string() + "'";
        const int raw = std::system(command.c_str());
        PlayerRun run;
        // std::system returns a wait status, not the exit status itself, so the value has to be
        // taken out with the macros.
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // Each run writes to the same two files, so they are read before the next run replaces
        // them.
        run.out = PlayerTest::ReadFile(out);
        run.err = PlayerTest::ReadFile(err);
        return run;
    }

    // Takes the entries by value, so adding app.json leaves the caller's list alone. The build
    // settings are pasted in as they are and have to be a complete JSON value.
    std::string WritePackage(TestSupport::ZipEntries entries, const std::string& buildSettings) const
    {
        entries.emplace_back(
            "app.json",
            R"({"applicationId":"com.example.player","version":"1.0.0+1","buildSettings":)" + buildSettings + "}");
        const std::string path = (m_root / "game.pkg").string();
        TestSupport::WriteZip(path, entries);
        return path;
    }

    fs::path m_root;
};

TEST_F(PlayerProcessTest, AMissingOrBrokenPackageEndsWithStatus2)
{
    const PlayerRun missing = RunPlayer((m_root / "nothing.pkg").string());
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("nothing.pkg"), std::string::npos) << missing.err;

    const fs::path notZip = m_root / "text.pkg";
    std::FILE* file = std::fopen(notZip.c_str(), "w");
    ASSERT_NE(file, nullptr);
    // This file exists and can be read, so the run gets past the missing-file case and fails on
    // the content.
    std::fputs("not a package", file);
    std::fclose(file);
    const PlayerRun broken = RunPlayer(notZip.string());
    EXPECT_EQ(broken.status, 2);
    EXPECT_NE(broken.err.find("pelago-player:"), std::string::npos) << broken.err;
    EXPECT_FALSE(fs::exists(m_root / "P")) << "nothing is made for a package that does not open";
}

TEST_F(PlayerProcessTest, ADialogWithNoAnswerEndsWithStatus4AndAQuitAnswerWith3)
{
    const std::string package = WritePackage(PlayerTest::StartSceneEntries(), PlayerTest::kUnreachableEndpoints);

    // The endpoints cannot be reached, so start-up ends in the retry or cancel dialog. With no
    // --answer and no terminal on stdin nothing can reply, hence status 4 and not 3.
    const PlayerRun unanswered = RunPlayer(package);
    EXPECT_EQ(unanswered.status, 4) << unanswered.err;
    EXPECT_NE(unanswered.out.find("开始对蜥蜴列车进行启动检查......"), std::string::npos) << unanswered.out;
    EXPECT_NE(unanswered.out.find("1) 重试\n"), std::string::npos) << unanswered.out;
    EXPECT_NE(unanswered.out.find("2) 取消\n"), std::string::npos) << unanswered.out;
    EXPECT_EQ(unanswered.out.find("[btn"), std::string::npos) << "internal names are not shown: " << unanswered.out;
    EXPECT_NE(unanswered.err.find("no answer given: pass --answer <button> or run in a terminal"), std::string::npos)
        << unanswered.err;
    EXPECT_NE(unanswered.err.find("版控加载>"), std::string::npos) << "log lines go to standard error";
    EXPECT_EQ(unanswered.out.find("版控加载>"), std::string::npos) << "and not into the screen";
    EXPECT_NE(unanswered.out.find("data directory: " + (m_root / "P").string()), std::string::npos);
    // The mask drops special bits such as set-group-ID, leaving the rwx bits; owner_all means
    // 0700, so nobody but the owner has access.
    EXPECT_EQ(fs::status(m_root / "P").permissions() & fs::perms::all, fs::perms::owner_all);

    // Retry once, then quit: the dialog comes back after the retry fails again.
    const PlayerRun quit = RunPlayer(package, "--answer 重试 --answer 2");
    // One answer is a label and the other a number, but the echo shows the label for both: 2
    // prints "-> 取消". This run also reuses the data directory that the first run made.
    EXPECT_EQ(quit.status, 3) << quit.err;
    EXPECT_NE(quit.out.find("-> 重试\n"), std::string::npos) << quit.out;
    EXPECT_NE(quit.out.find("-> 取消\n"), std::string::npos) << quit.out;

    // Quiet: the warnings stay, the info lines go (the log files keep them).
    const PlayerRun quiet = RunPlayer(package, "--quiet --answer 2");
    EXPECT_EQ(quiet.status, 3) << quiet.err;
    EXPECT_NE(quiet.err.find("[warning] 版控加载>"), std::string::npos) << quiet.err;
    EXPECT_EQ(quiet.err.find("[info]"), std::string::npos) << quiet.err;
    // The first run serves as the control: it shows that info lines do appear by default, so their
    // absence above is due to --quiet.
    EXPECT_NE(unanswered.err.find("[info] 版控地址 ="), std::string::npos) << "shown without --quiet";
}

TEST_F(PlayerProcessTest, BadOptionsAndSettingsPathsEndWithStatus1AndMakeNothing)
{
    const std::string package = WritePackage(PlayerTest::StartSceneEntries(), PlayerTest::kUnreachableEndpoints);
    // This folder serves twice: as a directory wrongly given as the settings file, and later as
    // the existing parent in which dir/new is made.
    fs::create_directories(m_root / "dir");
    struct Case {
        const char* what;
        std::string arguments;
        std::string environment;
        std::string message;
    };
    // The answer 2 picks cancel, so a command line that is accepted by mistake ends at the first
    // dialog with status 3 and fails the status check.
    const std::string P = "--data-dir '" + (m_root / "P").string() + "' --headless --virtual-clock --answer 2";
    // The option cases name a settings file inside the test's folder so that they do not depend on
    // the user's own. The last case leaves it out and removes both variables, so no default place
    // can be worked out.
    const Case cases[] = {
        {"frames not a number", "--frames abc --settings s.json", "",
         "pelago-player: --frames takes a whole number of frames, 1 or more, not \"abc\""},
        {"no frames", "--frames 0 --settings s.json", "", "1 or more, not \"0\""},
        {"quiet and verbose", "--quiet --verbose --settings s.json", "", "--verbose"},
        {"a settings folder whose parent is missing", "--settings '" + (m_root / "missing/dir/s.json").string() + "'",
         "", "only a folder inside an existing writable folder is made"},
        {"settings naming a directory", "--settings '" + (m_root / "dir").string() + "'", "", "is a directory"},
        {"no home for the default settings", "", "env -u HOME -u XDG_CONFIG_HOME ",
         "no settings file: set HOME or XDG_CONFIG_HOME, or pass --settings FILE"},
    };
    for (const Case& c : cases) {
        const PlayerRun run = RunCommand(c.environment, "'" + package + "' " + P + " " + c.arguments);
        EXPECT_EQ(run.status, 1) << c.what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << "\n" << run.err;
        EXPECT_EQ(run.err.find("17976931348623157"), std::string::npos) << c.what << ": " << run.err;
        EXPECT_FALSE(fs::exists(m_root / "missing")) << c.what;
        // Nothing is removed between cases, so the first failure here names the case that made the
        // folder. The accepted run has to come after the loop, because it creates P.
        EXPECT_FALSE(fs::exists(m_root / "P")) << c.what << ": nothing is made for options that are refused";
    }

    // The settings file's own folder is made inside an existing one.
    const PlayerRun made =
        RunCommand("", "'" + package + "' " + P + " --settings '" + (m_root / "dir/new/s.json").string() + "'");
    // Status 3 shows that the options were accepted and the run got as far as the dialog, where
    // answer 2 quit.
    EXPECT_EQ(made.status, 3) << made.err;
    EXPECT_EQ(fs::status(m_root / "dir/new").permissions() & fs::perms::all, fs::perms::owner_all);
}

// A person at a terminal stops a run that nothing else ends with Ctrl-C.
TEST_F(PlayerProcessTest, CtrlCEndsARunWithAReasonLine)
{
    // The scene has no loading screen, and the run below is not headless, so no idle limit applies
    // and the signal has to end it.
    const std::string package = WritePackage({{"scenes/start.json", R"({"name":"start","objects":[{"name":"Boot"}]})"}},
                                             PlayerTest::kUnreachableEndpoints);
    int output[2];
    ASSERT_EQ(::pipe(output), 0);
    const fs::path player = Player();
    const std::string dataDir = (m_root / "P").string();
    const std::string settings = (m_root / "settings.json").string();
    // RunCommand would not do here: the test needs the process id for the signal and the output
    // while the player is still running. execl starts the player without a shell, so the paths
    // need no quotes and the signal reaches the player itself. The strings are prepared before the
    // fork, leaving the child little to do before exec.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(output[1], STDOUT_FILENO);
        ::close(output[0]);
        ::close(output[1]);
        ::execl(player.c_str(), player.c_str(), package.c_str(), "--data-dir", dataDir.c_str(), "--settings",
                settings.c_str(), "--virtual-clock", "--quiet", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    // The parent has closed its write end by now. If it were still open, the read loop would wait
    // forever after the child exits, because the pipe would not report its end.
    std::string out;
    char buffer[256];
    bool interruptSent = false;
    for (ssize_t got = 0; (got = ::read(output[0], buffer, sizeof buffer)) > 0;) {
        // The search covers all output so far, not just the latest piece, because the line may be
        // split between two reads.
        out.append(buffer, static_cast<std::size_t>(got));
        // Said once the handler is in place: the signal is sent when the run asks for it.
        if (!interruptSent && out.find("Ctrl-C to quit\n") != std::string::npos) {
            ::kill(child, SIGINT);
            interruptSent = true;
        }
    }
    ::close(output[0]);
    // The child is reaped before the test asserts that the signal was sent, so a player that ended
    // early leaves no zombie and its output is shown.
    int raw = 0;
    ASSERT_EQ(::waitpid(child, &raw, 0), child);
    ASSERT_TRUE(interruptSent) << out;
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by the loop, not killed by the signal";
    // 130 is 128 plus 2, the number of SIGINT, the status shells use for an interrupted command.
    // The player returns it itself, as the check above shows.
    EXPECT_EQ(WEXITSTATUS(raw), 130);
    EXPECT_NE(out.find("pelago-player: interrupted with Ctrl-C before the game was entered\n"), std::string::npos)
        << out;
}

}  // namespace
