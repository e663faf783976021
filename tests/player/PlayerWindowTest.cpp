/*
 * Feeds made-up SDL events to the player window and checks how the loading screen's dialogs and
 * the application respond. The fixture opens an offscreen window, loads the demo's start scene
 * with its launcher entry removed, attaches the window and runs frames until the loading UI
 * exists. Tests then push events into SDL's queue and run more frames to have them handled.
 * Counters raised by the dialog's actions show which button was answered.
 */
#include "player/PlayerWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/ui/UiRect.h"
#include "launcher/boot/LoadingUI.h"
#include "tests/launcher/support/BootScene.h"

// fontconfig keeps caches until the process ends; only that system library's leaks are ignored.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer looks this function up by its exact C name and reads one suppression per line.
    return "leak:libfontconfig.so\n";
}

namespace {

using CSLib::Utility::Action;
using Engine::Render::RenderOutput;
using PelagoPlayer::PlayerWindow;

// The demo package's loading screen drawn offscreen at 1280x720, without its launcher.
class PlayerWindowTest : public LauncherTest::BootScene {
protected:
    void OpenDemoStartScene()
    {
        std::ifstream file(PELAGO_DEMO_PACKAGE_DIR "/scenes/start.json");
        std::stringstream text;
        text << file.rdbuf();
        std::string scene = text.str();
        // The launcher would reach for a content server: the screen is driven by the test.
        const std::string loader = R"([ { "type": "LoadDll", "enabled": false } ])";
        // The entry is matched as exact text, so a change to its spacing in the demo scene stops
        // the test here instead of letting the launcher run.
        const std::size_t at = scene.find(loader);
        ASSERT_NE(at, std::string::npos);
        scene.replace(at, loader.size(), "[]");
        window = PlayerWindow::Open({RenderOutput::Kind::Offscreen, 1280, 720}, std::cerr);
        ASSERT_TRUE(window);
        OpenPackage({{"scenes/start.json", scene}, {"assets/game_region.txt", "CN"}}, "{}");
        ASSERT_TRUE(Engine::SceneLoader::LoadStartScene());
        window->Attach();
        RunFrames(2);
        // The tests use the instance without checking it again.
        ASSERT_NE(LoadingUI::Instance(), nullptr);
    }

    // The drawn centre of an object's rectangle, in output pixels.
    glm::vec2 DrawnCentre(const std::string& path) const
    {
        // The object must exist, since its pointer is used unchecked; a transform of another type
        // makes the cast throw bad_cast.
        const auto& rect = dynamic_cast<const Engine::UI::UiRect&>(Object(path)->GetTransform());
        const auto corners = rect.WorldCorners();
        // Corners 0 and 2 are diagonal, so their mean is the centre: (0,0) and (100,40) give
        // (50,20).
        return window->Renderer().CanvasToScreen((glm::vec2(corners[0]) + glm::vec2(corners[2])) * 0.5f);
    }

    // Takes output pixels, as DrawnCentre returns them; fractions are cut off. SDL_PushEvent
    // returns 1 only when the event was queued, 0 when a filter dropped it and a negative number
    // on error.
    static void PushButton(Uint32 type, glm::vec2 at)
    {
        SDL_Event event{};
        event.type = type;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.x = static_cast<int>(at.x);
        event.button.y = static_cast<int>(at.y);
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    static void PushKey(SDL_Keycode key)
    {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.state = SDL_PRESSED;
        event.key.keysym.sym = key;
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }

    // A retry/quit dialog as the launcher opens it when the network fails; counts the answers.
    void OpenRetryDialog()
    {
        OpenDemoStartScene();
        // The actions are passed quit first, the labels retry first. Swapping only one of the
        // pairs would make the counters report the wrong button.
        LoadingUI::Instance()->ShowConfirmDialog(Action<>([this] { ++quits; }), Action<>([this] { ++retries; }),
                                                 "网络连接失败", "提示", "重试", "退出", true);
        RunFrames(2);
    }

    void TearDown() override
    {
        // The window outlives the base teardown because it was attached to the scene that was
        // loaded.
        BootScene::TearDown();
        window.reset();
    }

    std::unique_ptr<PlayerWindow> window;
    int retries = 0;
    int quits = 0;
};

TEST_F(PlayerWindowTest, ARetryButtonClickedWhereItIsDrawnRunsTheRetry)
{
    OpenRetryDialog();
    const std::string ok = "LoadingUI/comfirmDialog/btnOK";
    ASSERT_NE(Object(ok), nullptr);
    const glm::vec2 at = DrawnCentre(ok);
    // The button's own blue is drawn there (its label sits in the middle: a little off it).
    const SDL_Color pixel = window->Output().PixelAt(static_cast<int>(at.x) - 30, static_cast<int>(at.y) - 12);
    // Both bounds are needed: a white label pixel (255,255,255) would pass the blue check but
    // fails the red one.
    EXPECT_LT(pixel.r, 100);
    EXPECT_GT(pixel.b, 180);

    // Press and release are queued before a frame runs, so the click must register even when both
    // arrive together.
    PushButton(SDL_MOUSEBUTTONDOWN, at);
    PushButton(SDL_MOUSEBUTTONUP, at);
    RunFrames(3);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(quits, 0);
}

TEST_F(PlayerWindowTest, EnterAnswersTheDialogsFirstButtonWithoutTheMouse)
{
    OpenRetryDialog();
    PushKey(SDLK_RETURN);
    RunFrames(2);
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(LoadingUI::Instance()->IsDialogOpen());
}

TEST_F(PlayerWindowTest, AnArrowMovesTheSelectionToTheOtherButton)
{
    OpenRetryDialog();
    // "退出" is drawn left of "重试".
    PushKey(SDLK_LEFT);
    // Queued behind the arrow without a frame between, so the selection must already have moved
    // when Enter is handled.
    PushKey(SDLK_RETURN);
    RunFrames(2);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(retries, 0);

    // The dialog still takes keys after the quit answer: Right moves the selection back and Enter
    // now answers retry.
    PushKey(SDLK_RIGHT);
    PushKey(SDLK_RETURN);
    RunFrames(2);
    EXPECT_EQ(retries, 1);
}

TEST_F(PlayerWindowTest, EscapeAnswersTheDialogsQuitButton)
{
    OpenRetryDialog();
    PushKey(SDLK_ESCAPE);
    RunFrames(2);
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(retries, 0);
}

TEST_F(PlayerWindowTest, EscapeOnADialogWithoutACancelButtonAnswersNothing)
{
    OpenDemoStartScene();
    int first = 0;
    int second = 0;
    LoadingUI::Instance()->ShowDownloadDialog(Action<>([&] { ++first; }), Action<>([&] { ++second; }), "发现新版本",
                                              "提示", "下载", "稍后", true);
    RunFrames(2);
    PushKey(SDLK_ESCAPE);
    RunFrames(2);
    // The sum covers both buttons at once; the test leaves open which of them Enter picks later.
    EXPECT_EQ(first + second, 0);
    EXPECT_TRUE(LoadingUI::Instance()->IsDialogOpen());
    // Enter shows that the ignored Escape left the dialog working, not merely open.
    PushKey(SDLK_RETURN);
    RunFrames(2);
    EXPECT_EQ(first + second, 1);
}

TEST_F(PlayerWindowTest, ClosingTheWindowAsksTheApplicationToQuit)
{
    OpenDemoStartScene();
    SDL_Event event{};
    event.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&event), 1);
    RunFrames(1);
    EXPECT_TRUE(window->Closed());
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
}

}  // namespace
