// The built pelago-player as a person or a script runs it: its exit status and what it prints.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tests/player/support/PlayerTestPackage.h"

namespace {

namespace fs = std::filesystem;

struct PlayerRun {
    int status = -1;
    std::string out;
    std::string err;
};

class PlayerProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device seed;
        m_root = fs::temp_directory_path() / ("player-test-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
        fs::create_directories(m_root);
    }

    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    // The player beside this test's executable (both land in the build's bin folder).
    static fs::path Player() { return fs::read_symlink("/proc/self/exe").parent_path() / "pelago-player"; }

    // Runs the player with stdin from /dev/null (no terminal) and its own data and settings.
    PlayerRun RunPlayer(const std::string& package, const std::string& extra = "") const
    {
        const fs::path player = Player();
        EXPECT_TRUE(fs::exists(player)) << "build the pelago-player target first: " << player;
        const fs::path out = m_root / "out.txt";
        const fs::path err = m_root / "err.txt";
        const std::string command = "'" + player.string() + "' '" + package + "' --data-dir '" + (m_root / "P").string() +
                                    "' --settings '" + (m_root / "settings.json").string() + "' --virtual-clock --headless " +
                                    extra + " < /dev/null > '" + out.string() + "' 2> '" + err.string() + "'";
        const int raw = std::system(command.c_str());
        PlayerRun run;
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.out = PlayerTest::ReadFile(out);
        run.err = PlayerTest::ReadFile(err);
        return run;
    }

    std::string WritePackage(TestSupport::ZipEntries entries, const std::string& buildSettings) const
    {
        entries.emplace_back("app.json", R"({"applicationId":"com.example.player","version":"1.0.0+1","buildSettings":)" +
                                             buildSettings + "}");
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

    const PlayerRun unanswered = RunPlayer(package);
    EXPECT_EQ(unanswered.status, 4) << unanswered.err;
    EXPECT_NE(unanswered.out.find("开始对蜥蜴列车进行启动检查......"), std::string::npos) << unanswered.out;
    EXPECT_NE(unanswered.out.find("1) 重试  [btnOK]"), std::string::npos) << unanswered.out;
    EXPECT_NE(unanswered.out.find("2) 取消  [btnCancel]"), std::string::npos) << unanswered.out;
    EXPECT_NE(unanswered.err.find("no answer given: pass --answer <button> or run in a terminal"), std::string::npos)
        << unanswered.err;
    EXPECT_NE(unanswered.err.find("版控加载>"), std::string::npos) << "log lines go to standard error";
    EXPECT_EQ(unanswered.out.find("版控加载>"), std::string::npos) << "and not into the screen";
    EXPECT_NE(unanswered.out.find("data directory: " + (m_root / "P").string()), std::string::npos);
    EXPECT_EQ(fs::status(m_root / "P").permissions() & fs::perms::all, fs::perms::owner_all);

    // Retry once, then quit: the dialog comes back after the retry fails again.
    const PlayerRun quit = RunPlayer(package, "--answer 重试 --answer 2");
    EXPECT_EQ(quit.status, 3) << quit.err;
    EXPECT_NE(quit.out.find("-> 重试  [btnOK]"), std::string::npos) << quit.out;
    EXPECT_NE(quit.out.find("-> 取消  [btnCancel]"), std::string::npos) << quit.out;
}

}  // namespace
