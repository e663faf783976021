// How a run ends: the exit status from what happened on the player loop.
#include "player/PlayerSession.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cslib/utility/Delegate.h"
#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/net/WebRequestManager.h"
#include "engine/scene/SceneLoader.h"
#include "player/PlayerExit.h"
#include "tests/launcher/support/LauncherTestState.h"

using namespace PelagoPlayer;

namespace {

constexpr const char* kStart = R"({"name":"start","objects":[{"name":"Boot"}]})";
// The scene's name, not its path, appears in the "entered the game: scene Main" line that the
// cases look for.
constexpr const char* kMain = R"({"name":"Main","objects":[{"name":"Game"}]})";

// What the scripted "game" does at a frame: enter the main scene, quit.
struct Script {
    // Frames count from 1. An empty value equals no frame number, so that step does not happen.
    std::optional<int> enterAt;
    std::optional<int> quitAt;
};

// Runs a PlayerSession on the player loop shared by the process, with string streams in place of
// the terminal. The fields outlive a Restart, so a test with several cases has to clear or set
// again whatever it compares.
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

    // Gives the next case a fresh loop and launcher state. RunSession adds an Update handler on
    // each call; if an earlier one stayed registered, m_frame would go up twice in a frame.
    void Restart()
    {
        TearDown();
        SetUp();
    }

    int RunSession(const std::string& startScene, const Script& script, std::optional<std::int64_t> frames)
    {
        OpenPackage({{"scenes/start.json", startScene}, {"scenes/main.json", kMain}});
        m_options.virtualClock = true;
        m_options.frames = frames;
        m_frame = 0;
        Engine::PlayerLoop::Instance().AddStageHandler(Engine::FrameStage::Update,
                                                       CSLib::Utility::Delegate<>(this, [this, script] {
                                                           // Counting before the comparisons makes the first
                                                           // update frame 1, so {3, 10} loads the main scene in
                                                           // the third update and quits in the tenth. The
                                                           // handler uses the fixture through this but holds
                                                           // its own copy of the script.
                                                           ++m_frame;
                                                           if (script.enterAt == m_frame) {
                                                               Engine::SceneLoader::LoadScene("scenes/main.json");
                                                           }
                                                           if (script.quitAt == m_frame) {
                                                               Engine::Application::Quit();
                                                           }
                                                       }));
        TerminalLoadingScreen terminal(m_out, m_err, nullptr, {});
        PlayerSession::Console console;
        // Stays true once the frame is reached, so the session may ask at any later point and
        // still see it. Without m_interruptAt the first test is false and the empty value is not
        // read.
        console.interrupted = [this] { return m_interruptAt && m_frame >= *m_interruptAt; };
        PlayerSession session(m_options, terminal, m_err, console);
        const int status = session.Run();
        // Read while the session still exists, since it is destroyed when this function returns.
        m_entered = session.GameEntered();
        return status;
    }

    PlayerOptions m_options;
    std::ostringstream m_out;
    std::ostringstream m_err;
    int m_frame = 0;
    std::optional<int> m_interruptAt;  // Ctrl-C is pressed from this frame on
    bool m_entered = false;
};

// The start scene here has no loading screen, as a scene without the launcher would.
TEST_F(PlayerSessionTest, HowARunEnds)
{
    struct Case {
        const char* name;
        std::string startScene;
        Script script;
        std::optional<std::int64_t> frames;
        bool headless;
        int status;
        std::optional<int> framesRun;  // the scripted game's frames (absent: not checked)
        bool entered;
        std::vector<std::string> inOut;
        std::vector<std::string> inErr;
    };
    const std::string idleLine = "pelago-player: ended after 10 s headless: the start scene shows no loading screen";
    // The same frame limit ends differently by state: {2, nullopt} with 6 frames has entered the
    // game and gives kOk, while a limit of 5 without entering gives kFailure. The scene that
    // cannot be read expects 0 frames because the run ends before the first update. The watched
    // case runs 700 frames, about 11.7 s at 1/60 s each, to show that the 10 s limit for headless
    // runs does not apply.
    const Case cases[] = {
        {"entering the game and quitting is success",
         kStart,
         {3, 10},
         std::nullopt,
         true,
         PlayerExit::kOk,
         10,
         true,
         {"entered the game: scene Main"},
         {}},
        {"the frame limit after entering is success",
         kStart,
         {2, std::nullopt},
         6,
         true,
         PlayerExit::kOk,
         6,
         true,
         {},
         {}},
        {"ending before the game says why",
         kStart,
         {std::nullopt, 4},
         std::nullopt,
         true,
         PlayerExit::kFailure,
         4,
         false,
         {},
         {"quit before the game was entered"}},
        {"the frame limit before the game says why",
         kStart,
         {},
         5,
         true,
         PlayerExit::kFailure,
         5,
         false,
         {},
         {"stopped after 5 frames, before the game was entered"}},
        {"a start scene that does not load is a package error",
         "not a scene document",
         {},
         5,
         true,
         PlayerExit::kPackage,
         0,
         false,
         {},
         {"scenes/start.json cannot be loaded"}},
        // 10 s at 1/60 s a frame.
        {"headless, a start scene without a loading screen ends at the idle limit",
         kStart,
         {},
         std::nullopt,
         true,
         PlayerExit::kFailure,
         std::nullopt,
         false,
         {},
         {"the start scene shows no loading screen (LoadingUI)", idleLine}},
        {"with a person watching it is only warned about, with how to quit",
         kStart,
         {},
         700,
         false,
         PlayerExit::kFailure,
         700,
         false,
         {"Ctrl-C to quit"},
         {"nothing in it will end the run"}},
        {"a game entered with a person watching says how to quit",
         kStart,
         {2, std::nullopt},
         6,
         false,
         PlayerExit::kOk,
         6,
         true,
         {"entered the game: scene Main\nCtrl-C to quit\n"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both streams add to what they hold, so text from an earlier case could satisfy a search
        // or break the once-at-most checks below.
        m_out.str("");
        m_err.str("");
        // RunSession sets the clock and the frame limit but not this, so it has to be set before
        // the call.
        m_options.headless = c.headless;
        EXPECT_EQ(RunSession(c.startScene, c.script, c.frames), c.status) << m_err.str();
        if (c.framesRun) {
            EXPECT_EQ(m_frame, *c.framesRun);
        }
        EXPECT_EQ(m_entered, c.entered);
        for (const std::string& text : c.inOut) {
            EXPECT_NE(m_out.str().find(text), std::string::npos) << text << "\n" << m_out.str();
        }
        for (const std::string& text : c.inErr) {
            EXPECT_NE(m_err.str().find(text), std::string::npos) << text << "\n" << m_err.str();
        }
        const std::string warning = "nothing in it will end the run";
        // The first and last positions are equal when the text occurs once, and both are npos when
        // it is absent. A second occurrence makes them differ.
        EXPECT_EQ(m_err.str().find(warning), m_err.str().rfind(warning)) << "warned once at most";
        EXPECT_EQ(m_out.str().find("Ctrl-C to quit"), m_out.str().rfind("Ctrl-C to quit")) << "said once at most";
        Restart();
    }
}

TEST_F(PlayerSessionTest, CtrlCEndsTheRunWithAReasonOnTheScreen)
{
    struct Case {
        Script script;
        int status;
        const char* line;
    };
    // The same key press is a failure to start in the first case and a normal way to leave in the
    // second, which entered the game at frame 2.
    const Case cases[] = {
        {{}, PlayerExit::kInterrupted, "pelago-player: interrupted with Ctrl-C before the game was entered\n"},
        {{2, std::nullopt}, PlayerExit::kOk, "pelago-player: quit with Ctrl-C\n"},
    };
    for (const Case& c : cases) {
        m_out.str("");
        m_interruptAt = 5;
        // The limit of 50 is a backstop: if the interrupt were ignored, the run would still end,
        // and the frame count would be 50 instead of 5.
        EXPECT_EQ(RunSession(kStart, c.script, 50), c.status) << m_err.str();
        EXPECT_EQ(m_frame, 5) << "the frame it was pressed in ends the run";
        // The reason has to be the last thing on the screen, so a match somewhere in the middle
        // would not do.
        EXPECT_TRUE(m_out.str().ends_with(c.line)) << m_out.str();
        Restart();
    }
}

}  // namespace
