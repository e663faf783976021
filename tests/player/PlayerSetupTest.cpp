/*
 * Exercises the choice and creation of the player's data directory: the default path taken from
 * the environment, the modes of new folders, the errors when a file is in the way, and a full
 * Prepare from options. Each test works below its own fresh temporary folder. The fixture saves
 * the environment variables before the test body and puts them back after it, so a test may set or
 * unset them freely.
 */
#include "player/PlayerSetup.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Application.h"
#include "tests/player/support/PlayerTestPackage.h"

using namespace PelagoPlayer;

namespace {

namespace fs = std::filesystem;

class PlayerSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id plus a random number keeps test processes that run side by side out of
        // each other's folders.
        std::random_device seed;
        m_root =
            fs::temp_directory_path() / ("player-setup-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
        fs::create_directories(m_root);
        // Saved before the test body can change them. A test that changes another variable must
        // have it remembered here too, or the change leaks into later tests of the same process.
        Remember("XDG_DATA_HOME");
        Remember("HOME");
    }

    void TearDown() override
    {
        for (const auto& [name, value] : m_saved) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
        // With an error_code, remove_all reports failure without throwing, so a failed cleanup
        // does not fail the test.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }

    void Remember(const std::string& name)
    {
        // The text is copied at once, because a later setenv may invalidate the pointer. A null
        // pointer is kept as nullopt, so that TearDown can tell an unset variable from an empty
        // one.
        const char* value = std::getenv(name.c_str());
        m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    // Permission bits without the file type. A path that cannot be read gives 0, which matches
    // none of the expected modes.
    static unsigned Mode(const fs::path& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777u) : 0u;
    }

    fs::path m_root;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(PlayerSetupTest, TheDefaultDataDirectoryFollowsTheUsersDataHome)
{
    ::setenv("XDG_DATA_HOME", "/data/home", 1);
    ::setenv("HOME", "/home/me", 1);
    EXPECT_EQ(PlayerSetup::DefaultDataDir("com.example.game"), "/data/home/pelago/com.example.game");
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);  // not absolute: ignored, as the convention says
    EXPECT_EQ(PlayerSetup::DefaultDataDir("com.example.game"), "/home/me/.local/share/pelago/com.example.game");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(PlayerSetup::DefaultDataDir("g"), "/home/me/.local/share/pelago/g");
    ::unsetenv("HOME");
    // With neither variable there is no base folder, so the result is empty rather than a relative
    // path.
    EXPECT_EQ(PlayerSetup::DefaultDataDir("g"), std::nullopt);
}

TEST_F(PlayerSetupTest, NewFoldersArePrivateAndExistingOnesKeepTheirMode)
{
    fs::create_directories(m_root / "shared");
    // Set explicitly, because the mode that create_directories leaves depends on the umask. These
    // flags add up to 0755.
    fs::permissions(m_root / "shared", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec);
    std::string error;
    // Two levels are missing here, and both must come out as 0700, not just the last one.
    ASSERT_TRUE(PlayerSetup::MakePrivateDirectory((m_root / "shared/pelago/com.example.game").string(), error))
        << error;
    EXPECT_EQ(Mode(m_root / "shared"), 0755u);
    EXPECT_EQ(Mode(m_root / "shared/pelago"), 0700u);
    EXPECT_EQ(Mode(m_root / "shared/pelago/com.example.game"), 0700u);
    EXPECT_TRUE(PlayerSetup::MakePrivateDirectory((m_root / "shared/pelago/com.example.game").string(), error))
        << "an existing folder is fine";
}

TEST_F(PlayerSetupTest, AFileInTheWayIsAClearError)
{
    std::ofstream(m_root / "file") << "x";
    std::string error;
    EXPECT_FALSE(PlayerSetup::MakePrivateDirectory((m_root / "file").string(), error));
    EXPECT_NE(error.find("not a directory"), std::string::npos) << error;
    // Cleared so that the next check cannot pass on text left by the first call.
    error.clear();
    EXPECT_FALSE(PlayerSetup::MakePrivateDirectory((m_root / "file/below").string(), error));
    EXPECT_NE(error.find((m_root / "file").string()), std::string::npos) << error;
}

TEST_F(PlayerSetupTest, APackageThatDoesNotOpenIsStatus2AndMakesNothing)
{
    PlayerOptions options;
    options.packagePath = (m_root / "missing.pkg").string();
    options.dataDir = (m_root / "P").string();
    std::ostringstream err;
    const PlayerSetup setup = PlayerSetup::Prepare(options, err);
    EXPECT_FALSE(setup.Ok());
    EXPECT_EQ(setup.exitStatus, 2);
    EXPECT_NE(err.str().find("missing.pkg"), std::string::npos) << err.str();
    // A package that fails to open must be noticed before the data folder is created.
    EXPECT_FALSE(fs::exists(m_root / "P"));
}

TEST_F(PlayerSetupTest, ALinkedDataDirectoryIsResolvedToTheRealFolder)
{
    const std::string package = (m_root / "game.pkg").string();
    TestSupport::WriteZip(package, {{"app.json", R"({"applicationId":"com.example.game","version":"1.0.0+1"})"}});
    fs::create_directories(m_root / "real/data");
    fs::create_directories(m_root / "real/home/pelago/com.example.game");
    fs::create_directory_symlink(m_root / "real/data", m_root / "P");
    fs::create_directory_symlink(m_root / "real/home", m_root / "home");
    struct Case {
        std::string name;
        std::optional<std::string> dataDir;
        fs::path expected;
    };
    // In the second row, the file system would follow P first, making "P/.." the folder "real",
    // which holds no P. The expected real/data comes out only when the dots are removed as text
    // first, leaving P, and the link is followed afterwards.
    const std::vector<Case> cases{
        {"--data-dir is a link", (m_root / "P").string(), m_root / "real/data"},
        {"--data-dir below a link", (m_root / "P/../P/").string(), m_root / "real/data"},
        {"the default under a linked data home", std::nullopt, m_root / "real/home/pelago/com.example.game"},
    };
    ::setenv("XDG_DATA_HOME", (m_root / "home").c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerOptions options;
        options.packagePath = package;
        options.dataDir = c.dataDir;
        std::ostringstream err;
        const PlayerSetup setup = PlayerSetup::Prepare(options, err);
        ASSERT_TRUE(setup.Ok()) << err.str();
        // canonical also resolves links above m_root, for systems whose temporary folder is itself
        // reached through a link.
        EXPECT_EQ(setup.dataDir, fs::canonical(c.expected).string());
        // Prepare hands the resolved path to the engine as well, so both must agree after each
        // case.
        EXPECT_EQ(Engine::Application::PersistentDataPath(), setup.dataDir);
        EXPECT_EQ(setup.logDir, setup.dataDir + "/Log");
    }
}

}  // namespace
