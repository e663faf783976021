// How a run ends: the exit status from what happened on the player loop.
#include "player/PlayerSession.h"

#include <sstream>

#include <gtest/gtest.h>

#include "cslib/utility/Delegate.h"
#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequestManager.h"
#include "engine/scene/SceneLoader.h"
#include "player/PlayerExit.h"
#include "tests/launcher/support/LauncherTestState.h"

namespace {

constexpr const char* kStart = R"({"name":"start","objects":[{"name":"Boot"}]})";
constexpr const char* kMain = R"({"name":"Main","objects":[{"name":"Game"}]})";

// What the scripted "game" does at a frame: enter the main scene, quit.
struct Script {
    std::optional<int> enterAt;
    std::optional<int> quitAt;
};

class PlayerSessionTest : public LauncherTest::LauncherState {
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Instance().Reset();
        LauncherState::SetUp();
    }

    void TearDown() override
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::WebRequestManager::Shutdown();
        LauncherState::TearDown();
    }

    int RunSession(const std::string& startScene, const Script& script, std::optional<std::int64_t> frames)
    {
        OpenPackage({{"scenes/start.json", startScene}, {"scenes/main.json", kMain}});
        m_options.virtualClock = true;
        m_options.frames = frames;
        m_frame = 0;
        Engine::PlayerLoop::Instance().AddStageHandler(
            Engine::FrameStage::Update, CSLib::Utility::Delegate<>(this, [this, script] {
                ++m_frame;
                if (script.enterAt == m_frame) {
                    Engine::SceneLoader::LoadScene("scenes/main.json");
                }
                if (script.quitAt == m_frame) {
                    Engine::Application::Quit();
                }
            }));
        TerminalLoadingScreen terminal(m_out, m_err, nullptr, {});
        PlayerSession session(m_options, terminal, m_err);
        const int status = session.Run();
        m_entered = session.GameEntered();
        return status;
    }

    PlayerOptions m_options;
    std::ostringstream m_out;
    std::ostringstream m_err;
    int m_frame = 0;
    bool m_entered = false;
};

TEST_F(PlayerSessionTest, EnteringTheGameAndQuittingIsSuccess)
{
    EXPECT_EQ(RunSession(kStart, {3, 10}, std::nullopt), PlayerExit::kOk) << m_err.str();
    EXPECT_TRUE(m_entered);
    EXPECT_EQ(m_frame, 10);
    EXPECT_NE(m_out.str().find("entered the game: scene Main"), std::string::npos) << m_out.str();
}

TEST_F(PlayerSessionTest, TheFrameLimitAfterEnteringIsSuccess)
{
    EXPECT_EQ(RunSession(kStart, {2, std::nullopt}, 6), PlayerExit::kOk) << m_err.str();
    EXPECT_EQ(m_frame, 6);
}

TEST_F(PlayerSessionTest, EndingBeforeTheGameSaysWhy)
{
    EXPECT_EQ(RunSession(kStart, {std::nullopt, 4}, std::nullopt), PlayerExit::kFailure);
    EXPECT_NE(m_err.str().find("quit before the game was entered"), std::string::npos) << m_err.str();
    EXPECT_FALSE(m_entered);
}

TEST_F(PlayerSessionTest, TheFrameLimitBeforeTheGameSaysWhy)
{
    EXPECT_EQ(RunSession(kStart, {}, 5), PlayerExit::kFailure);
    EXPECT_NE(m_err.str().find("stopped after 5 frames, before the game was entered"), std::string::npos) << m_err.str();
}

TEST_F(PlayerSessionTest, AStartSceneThatDoesNotLoadIsAPackageError)
{
    EXPECT_EQ(RunSession("not a scene document", {}, 5), PlayerExit::kPackage);
    EXPECT_EQ(m_frame, 0) << "no frame runs";
    EXPECT_NE(m_err.str().find("scenes/start.json cannot be loaded"), std::string::npos) << m_err.str();
}

}  // namespace
