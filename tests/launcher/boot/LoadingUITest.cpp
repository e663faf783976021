/*
 * Checks the loading screen inside the start scene: region-dependent logo and endpoint, progress
 * bar, dialogs, and the moment at which it enables the loader. Most tests take a started screen
 * without a loader from StartedScreen, call the screen directly and read the result back from the
 * scene objects by path. The start-up tests keep the loader and use a refused privacy question as
 * a probe, since the refusal ends the client before any update begins. Dialog tests press buttons
 * and record the callbacks, because the order of callback and closing differs between buttons.
 */
#include "launcher/boot/LoadingUI.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Time.h"
#include "engine/host/HostSide.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRUpdateString.h"
#include "tests/launcher/support/BootScene.h"

namespace {

using CSLib::Utility::Action;
using LauncherTest::BootSceneOptions;

const char* kEndpoints = R"({"versionUrl": "vc-cn.example/vc", "versionUrlOtherRegions": "vc-other.example/vc"})";

class LoadingUITest : public LauncherTest::BootScene {
protected:
    // The screen after its start step, without a loader (the update phase does not start).
    LoadingUI& StartedScreen(BootSceneOptions options = {})
    {
        options.loader = false;
        LoadStartScene(options);
        RunFrames(1);
        LoadingUI* screen = LoadingUI::Instance();
        EXPECT_NE(screen, nullptr);
        return *screen;
    }

    // Looked up anew on each call, so it follows the scene when a test loads another one.
    static const Engine::UI::UiImage& Bar() { return *Object("Progress/Bar")->GetComponent<Engine::UI::UiImage>(); }
    // The cast to a reference throws std::bad_cast if the train's transform is not a UiRect, which
    // fails the test instead of reading a wrong position.
    static glm::vec2 TrainPosition()
    {
        return dynamic_cast<Engine::UI::UiRect&>(Object("Progress/Train")->GetTransform()).AnchoredPosition();
    }
};

TEST_F(LoadingUITest, TheRegionPicksLogoAndEndpointAndTheStartStepShowsAnEmptyBar)
{
    struct Case {
        std::string region;
        std::string logo;
        glm::vec2 size;
        std::string endpoint;
    };
    // The region must match "CN" exactly. Lower-case "cn" gets the same logo and endpoint as "TW",
    // so a change to a case-blind comparison would break the third row.
    const std::vector<Case> cases{
        {"CN", "logo_CN", {320, 96}, "vc-cn.example/vc"},
        {"TW", "logo_TW", {300, 80}, "vc-other.example/vc"},
        {"cn", "logo_TW", {300, 80}, "vc-other.example/vc"},  // compared exactly
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        TearDown();
        SetUp();
        BootSceneOptions options;
        options.region = c.region;
        options.buildSettings = kEndpoints;
        LoadingUI& screen = StartedScreen(options);
        EXPECT_EQ(&screen, ScreenInScene());
        EXPECT_EQ(screen.region, c.region);
        const auto* logo = Object("Logo")->GetComponent<Engine::UI::UiImage>();
        ASSERT_TRUE(logo->GetSprite().has_value());
        EXPECT_EQ(logo->GetSprite()->Name(), c.logo);
        EXPECT_EQ(dynamic_cast<Engine::UI::UiRect&>(Object("Logo")->GetTransform()).RectSize(), c.size);
        EXPECT_TRUE(Logged("===========================ExtractLoading Awake=================================region：" +
                           c.region));
        EXPECT_EQ(CLRConsts::versionUrl(), c.endpoint);

        EXPECT_TRUE(Active("Progress"));
        EXPECT_TRUE(Active("Tip"));
        EXPECT_EQ(TextAt("Tip"), CLRUpdateString::APP_PACKAGE_CHECKING_START);
        EXPECT_EQ(Bar().FillAmount(), 0.0f);
        // These two values fix how the train moves: its x is the bar's width times the progress,
        // and its y stays at 12. The stored x of 30 is not added, so an empty bar puts the train
        // at 0 and not at 30.
        EXPECT_EQ(screen.m_imgProgressWidth, 800.0f);
        EXPECT_EQ(screen.m_effAnchorPos, glm::vec3(30, 12, 0));
        EXPECT_EQ(TrainPosition(), glm::vec2(0, 12));
    }
}

// The loader is already enabled before any frame has run, yet it must start after the screen,
// because it takes the region from it. The single privacy query shows that it read "CN" in time.
TEST_F(LoadingUITest, WithoutSplashTheLoaderIsEnabledAtCreationAndStartsAfterTheScreen)
{
    Engine::HostSide::Instance().Activity().SetPrivacyAccepted(false);
    LoadStartScene(Options("CN"));
    ASSERT_NE(Loader(), nullptr);
    EXPECT_TRUE(Loader()->Enabled());
    EXPECT_TRUE(Logged("===========================StartRun================================="));
    EXPECT_TRUE(Logged("===========================ExtractLoading StartRun================================="));
    EXPECT_FALSE(Active("Splash"));

    RunFrames(2);
    // The loader read the region from the started screen: "CN" asks the privacy question.
    EXPECT_FALSE(ErrorContains("the loading screen is not started"));
    EXPECT_EQ(Engine::HostSide::Instance().Activity().PrivacyQueries(), 1);
    EXPECT_TRUE(Logged("没有同意隐私协议！！！"));
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
}

// With a splash the screen still starts, but the loader stays disabled until the time is up. The
// missing plain "StartRun" line tells this path from the immediate one.
TEST_F(LoadingUITest, ASplashHoldsTheLoaderBackForThreeAndAHalfSeconds)
{
    Engine::HostSide::Instance().Activity().SetPrivacyAccepted(false);
    LoadStartScene(Options("CN", true));
    EXPECT_TRUE(Active("Splash"));
    ASSERT_NE(Loader(), nullptr);
    // Stays negative if the loader is never enabled, so the lower bound below fails. At 60 frames
    // a second 3.5 seconds are 210 frames, well inside the limit of 400, and the upper bound
    // allows two frames of delay.
    double enabledAt = -1.0;
    for (int frame = 0; frame < 400 && enabledAt < 0.0; ++frame) {
        RunFrames(1);
        if (Loader()->Enabled()) {
            enabledAt = Engine::Time::TimeSinceStartExact();
        }
    }
    EXPECT_GE(enabledAt, LoadingUI::kSplashSeconds);
    EXPECT_LT(enabledAt, LoadingUI::kSplashSeconds + 2.0 / 60.0);
    EXPECT_TRUE(Active("Splash"));  // the launcher leaves the splash as it is
    EXPECT_TRUE(Logged("===========================ExtractLoading StartRun================================="));
    EXPECT_FALSE(Logged("===========================StartRun================================="));
}

TEST_F(LoadingUITest, APlayerWithoutSplashSupportStartsAtOnceEvenWithASplashSet)
{
    Engine::HostSide::Instance().Activity().SetPrivacyAccepted(false);
    // Set before the scene loads, since the choice between waiting and starting at once is made
    // while the screen is created.
    Engine::Application::SetPlatform(Engine::PlayerPlatform::LinuxPlayer);
    LoadStartScene(Options("CN", true));
    EXPECT_FALSE(Active("Splash"));
    EXPECT_TRUE(Loader()->Enabled());
}

TEST_F(LoadingUITest, ProgressIsCappedButTheDelayedFormIsNot)
{
    LoadingUI& screen = StartedScreen();
    // 150 of 100 is cut to a full bar, which puts the train at the bar's width of 800. Below, 1 of
    // 4 fills 0.25 and puts it at 0.25 * 800 = 200.
    screen.SetProgress(150, 100);
    EXPECT_EQ(Bar().FillAmount(), 1.0f);
    EXPECT_EQ(TrainPosition(), glm::vec2(800, 12));

    screen.SetProgress(1, 4);
    EXPECT_EQ(Bar().FillAmount(), 0.25f);
    EXPECT_EQ(TrainPosition(), glm::vec2(200, 12));

    screen.SetProgressDelay(1, 4, 0.3f, "正在下载");
    EXPECT_EQ(TextAt("Progress/Percent"), "(25%)");
    EXPECT_EQ(screen.m_Progress, 0.25f);
    EXPECT_EQ(TextAt("Tip"), "正在下载");
    // The percentage is rounded to a whole number, 45.6 to 46. The next call is not capped: 3 of 2
    // is stored as 1.5 and shown as 150%.
    screen.SetProgressDelay(0.456f, 1, 0, "");
    EXPECT_EQ(TextAt("Progress/Percent"), "(46%)");
    screen.SetProgressDelay(3, 2, 0, "");
    EXPECT_EQ(TextAt("Progress/Percent"), "(150%)");
    EXPECT_EQ(screen.m_Progress, 1.5f);

    // Nothing of nothing is an empty bar, not an effect at no place.
    screen.SetProgress(0, 0);
    EXPECT_EQ(Bar().FillAmount(), 0.0f);
    EXPECT_EQ(TrainPosition(), glm::vec2(0, 12));
}

TEST_F(LoadingUITest, AConfirmDialogWithoutOkHidesItAndItsCancelLeavesTheDialogOpen)
{
    LoadingUI& screen = StartedScreen();
    int cancels = 0;
    // The cancel callback comes first and the OK callback second. An empty OK callback hides the
    // button although its label is still set. Cancel only runs its callback, so it can be pressed
    // twice, and the caller has to close the dialog with HideConfirmDialog.
    screen.ShowConfirmDialog(Action<>([&] { ++cancels; }), Action<>(), "消息", "标题", "确定", "取消", true);
    EXPECT_TRUE(screen.IsDialogOpen());
    EXPECT_EQ(TextAt("Dialog/Msg"), "消息");
    EXPECT_EQ(TextAt("Dialog/Title"), "标题");
    EXPECT_EQ(TextAt("Dialog/Buttons/btnOK/Label"), "确定");
    EXPECT_EQ(TextAt("Dialog/Buttons/btnCancel/Label"), "取消");
    EXPECT_FALSE(Active("Dialog/Buttons/btnOK"));
    EXPECT_TRUE(Active("Dialog/Buttons/btnCancel"));
    EXPECT_FALSE(Active("Dialog/Buttons/btnDownload1"));
    EXPECT_FALSE(Active("Progress"));
    EXPECT_FALSE(Active("Tip"));

    Press("btnCancel");
    Press("btnCancel");
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(screen.IsDialogOpen());
    screen.HideConfirmDialog();
    EXPECT_FALSE(screen.IsDialogOpen());
}

TEST_F(LoadingUITest, ASecondDialogReplacesTheFirstOnesTextsAndListeners)
{
    LoadingUI& screen = StartedScreen();
    std::vector<std::string> calls;
    screen.ShowConfirmDialog(Action<>([&] { calls.push_back("cancel 1"); }), Action<>([&] { calls.push_back("ok 1"); }),
                             "first", "t1", "ok1", "cancel1", false);
    // The OK listener closes the dialog and shows the bar before the callback runs.
    screen.ShowConfirmDialog(Action<>([&] { calls.push_back("cancel 2"); }), Action<>([&] {
                                 calls.push_back(std::string("ok 2, open ") + (screen.IsDialogOpen() ? "yes" : "no"));
                             }),
                             "second", "t2", "ok2", "cancel2", true);
    EXPECT_EQ(TextAt("Dialog/Msg"), "second");
    EXPECT_EQ(TextAt("Dialog/Buttons/btnCancel/Label"), "cancel2");
    // One listener, not two: showing a dialog replaces the earlier callbacks. Otherwise a single
    // click would also answer the first dialog's question.
    EXPECT_EQ(Listeners("btnOK"), 1u);
    EXPECT_EQ(Listeners("btnCancel"), 1u);

    // Cancel goes first because it leaves the dialog open; after OK there would be no open dialog
    // left to cancel.
    Press("btnCancel");
    Press("btnOK");
    EXPECT_EQ(calls, (std::vector<std::string>{"cancel 2", "ok 2, open no"}));
    EXPECT_FALSE(screen.IsDialogOpen());
    EXPECT_TRUE(Active("Progress"));
    EXPECT_TRUE(Active("Tip"));
}

// A button hidden by one dialog must not stay hidden in the next, so its visibility is set again
// at each showing, from whether an OK callback is given.
TEST_F(LoadingUITest, AnOkAnswerIsShownAgainAfterADialogWithoutOne)
{
    LoadingUI& screen = StartedScreen();
    int oks = 0;
    screen.ShowConfirmDialog(Action<>(), Action<>(), "no answer", "", "", "", false);
    EXPECT_FALSE(Active("Dialog/Buttons/btnOK"));
    screen.ShowConfirmDialog(Action<>(), Action<>([&] { ++oks; }), "retry?", "", "重试", "退出", false);
    EXPECT_TRUE(Active("Dialog/Buttons/btnOK"));
    Press("btnOK");
    EXPECT_EQ(oks, 1);
}

TEST_F(LoadingUITest, TheDownloadDialogUsesItsOwnButtonsAndClosesOnEither)
{
    LoadingUI& screen = StartedScreen();
    // Gives the cancel button a label first, to show below that the download dialog hides that
    // button but leaves its text alone.
    screen.ShowConfirmDialog(Action<>(), Action<>(), "", "", "", "keep me", false);
    std::vector<std::string> calls;
    const auto note = [&](const std::string& what) {
        // The text is captured by value because the callback runs after note has returned and its
        // parameter is gone. The list and the screen outlive the callbacks and are captured by
        // reference.
        return Action<>(
            [&calls, &screen, what] { calls.push_back(what + (screen.IsDialogOpen() ? " open" : " closed")); });
    };
    screen.ShowDownloadDialog(note("download"), note("ok"), "下载?", "提示", "立即下载", "稍后", true);
    EXPECT_EQ(TextAt("Dialog/Buttons/btnDownload1/txtDownload1"), "立即下载");
    EXPECT_EQ(TextAt("Dialog/Buttons/btnOK/Label"), "稍后");
    EXPECT_EQ(TextAt("Dialog/Buttons/btnCancel/Label"), "keep me");
    EXPECT_FALSE(Active("Dialog/Buttons/btnCancel"));
    EXPECT_TRUE(Active("Dialog/Buttons/btnDownload1"));
    EXPECT_TRUE(Active("Dialog/Buttons/btnOK"));

    Press("btnDownload1");  // its callback first, then the dialog closes
    EXPECT_FALSE(screen.IsDialogOpen());
    EXPECT_TRUE(Active("Progress"));
    screen.ShowDownloadDialog(note("download"), note("ok"), "", "", "", "", true);
    Press("btnOK");  // the dialog closes, then its callback
    EXPECT_EQ(calls, (std::vector<std::string>{"download open", "ok closed"}));

    // Without callbacks the buttons do nothing and the dialog waits.
    screen.ShowDownloadDialog(Action<>(), Action<>(), "", "", "", "", false);
    Press("btnDownload1");
    Press("btnOK");
    EXPECT_TRUE(screen.IsDialogOpen());
    // The download dialog has been shown three times by now, and the button still has one
    // listener.
    EXPECT_EQ(Listeners("btnDownload1"), 1u);
}

TEST_F(LoadingUITest, VisibilityVersionAndTheDialogsChildrenFoundBelowTheRoot)
{
    LoadingUI& screen = StartedScreen();
    screen.ShowVersion();
    EXPECT_TRUE(Active("Version"));
    screen.HideExtractLoading();
    EXPECT_FALSE(screen.isTicking);
    EXPECT_FALSE(screen.Owner().ActiveSelf());
    screen.ShowExtractLoading();
    EXPECT_TRUE(screen.isTicking);
    EXPECT_TRUE(screen.Owner().ActiveSelf());

    // The last argument of FindRecursive decides whether inactive objects count. With false,
    // nothing is found below the closed dialog, even though btnOK exists.
    const Engine::Transform* dialog = screen.comfirmDialog.Get();
    EXPECT_EQ(LoadingUI::FindRecursive(dialog, "txtDownload1", true),
              &Object("Dialog/Buttons/btnDownload1/txtDownload1")->GetTransform());
    EXPECT_EQ(LoadingUI::FindRecursive(dialog, "btnOK", false), nullptr);  // the closed dialog is inactive
    EXPECT_EQ(LoadingUI::FindRecursive(dialog, "", true), nullptr);
    EXPECT_EQ(LoadingUI::FindRecursive(nullptr, "btnOK", true), nullptr);
}

// A screen built without its scene objects must accept all these calls without touching a null
// reference. The dialogs do not open and no callback runs, so a caller waiting for an answer gets
// none.
TEST_F(LoadingUITest, AScreenWithoutReferencesDoesNothingAndItsInstanceEndsWithIt)
{
    OpenPackage({{"assets/game_region.txt", "TW"}});
    Engine::SceneObject& object = Engine::SceneObject::Create("Bare");
    LoadingUI& screen = object.AddComponent<LoadingUI>();
    RunFrames(1);
    ASSERT_EQ(LoadingUI::Instance(), &screen);
    EXPECT_TRUE(ErrorContains("no active scene object \"LoadDll\""));
    int calls = 0;
    screen.ShowConfirmDialog(Action<>([&] { ++calls; }), Action<>([&] { ++calls; }), "m", "t", "o", "c", true);
    screen.ShowDownloadDialog(Action<>(), Action<>(), "m", "t", "o", "c", true);
    screen.ShowProgress(false);
    screen.SetProgress(1, 2);
    screen.SetProgressDelay(1, 2, 0, "tip");
    screen.ShowTip("tip");
    screen.ShowVersion();
    screen.HideConfirmDialog();
    EXPECT_FALSE(screen.IsDialogOpen());
    EXPECT_EQ(calls, 0);

    // Destroying the object also clears the shared instance, so later callers of Instance get null
    // and not a dead screen. The local reference must not be used from here on.
    object.DestroyImmediate();
    EXPECT_EQ(LoadingUI::Instance(), nullptr);
}

}  // namespace
