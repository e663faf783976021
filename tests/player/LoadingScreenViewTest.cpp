// The demo package's start scene document: every loading-screen reference wired, and the
// terminal's view of the live screen.
#include "player/LoadingScreenView.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/net/WebRequestManager.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "launcher/boot/CLRClient.h"
#include "launcher/boot/ConsoleToSceen.h"
#include "launcher/boot/LoadDll.h"
#include "launcher/boot/LoadingUI.h"
#include "tests/launcher/support/LauncherTestState.h"
#include "tests/player/support/PlayerTestPackage.h"

using namespace PelagoPlayer;

namespace {

using Engine::SceneObject;

// Opens the start scene package with endpoints that cannot be reached and a virtual clock. The
// player loop is one instance shared by the whole process, so it is reset both before and after
// each test, and a test does not rely on the one before it having tidied up.
class LoadingScreenViewTest : public LauncherTest::LauncherState {
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Instance().Reset();
        LauncherState::SetUp();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        OpenPackage(PlayerTest::StartSceneEntries(), PlayerTest::kUnreachableEndpoints);
    }

    void TearDown() override
    {
        // The loop is reset first, then web requests are shut down, and the base state goes last
        // because SetUp built on it.
        Engine::PlayerLoop::Instance().Reset();
        Engine::WebRequestManager::Shutdown();
        LauncherState::TearDown();
    }

    // Looks through the top-level objects only and returns the first with that name, or nullptr,
    // so callers assert before they use the result. The pointer belongs to the scene and is valid
    // no longer than the scene is.
    static const SceneObject* Root(const Engine::Scene& scene, const std::string& name)
    {
        for (const SceneObject* root : scene.RootObjects()) {
            if (root->Name() == name) {
                return root;
            }
        }
        return nullptr;
    }
};

// Turns a reference into the slash-separated path of its object by walking up through the parents,
// so a wrong wiring shows up as readable text. For uiTip the path grows from "uiTip" to
// "LoadingUI/uiTip" to "Canvas/LoadingUI/uiTip". An unset reference gives "(none)".
template <typename T>
std::string PathOf(const Engine::ObjectRef<T>& ref)
{
    const T* target = ref.Get();
    if (target == nullptr) {
        return "(none)";
    }
    std::string path;
    const SceneObject* start = nullptr;
    // A SceneObject is its own starting point, while a component is reached through its owner. The
    // branch not taken is discarded at compile time, so T has to fit just one of them.
    if constexpr (std::is_same_v<T, SceneObject>) {
        start = target;
    } else {
        start = &target->Owner();
    }
    for (const SceneObject* object = start; object != nullptr; object = object->Parent()) {
        // The path is empty for the starting object alone, which keeps a slash from being added
        // after the last name.
        path = path.empty() ? object->Name() : object->Name() + "/" + path;
    }
    return path;
}

TEST_F(LoadingScreenViewTest, TheDocumentBuildsWholeAndWiresEveryLoadingScreenField)
{
    std::optional<Engine::SceneLoader::Source> source =
        Engine::SceneLoader::FindSource(Engine::SceneLoader::StartScenePath());
    ASSERT_TRUE(source);
    // Reads the document directly, not through BuildScene as the next test does, because the error
    // text and the skipped count are needed here.
    Engine::SceneDocument document = Engine::SceneDocument::ReadScene(source->text, source->context);
    ASSERT_TRUE(document.Ok()) << document.ErrorText();
    EXPECT_EQ(document.SkippedCount(), 0u) << "every component, field and reference of the document is known";

    // The scene is not handed to the SceneManager and no frame runs, so the checks below see the
    // objects as the document left them. The raw pointers taken from it depend on this unique_ptr
    // staying alive.
    std::unique_ptr<Engine::Scene> scene = document.TakeScene("start");
    ASSERT_NE(Root(*scene, "CLRClient"), nullptr);
    EXPECT_NE(Root(*scene, "CLRClient")->GetComponent<CLRClient>(), nullptr);
    ASSERT_NE(Root(*scene, "ConsoleToSceen"), nullptr);
    EXPECT_NE(Root(*scene, "ConsoleToSceen")->GetComponent<ConsoleToSceen>(), nullptr);
    const SceneObject* loadDll = Root(*scene, "LoadDll");
    ASSERT_NE(loadDll, nullptr);
    ASSERT_NE(loadDll->GetComponent<LoadDll>(), nullptr);
    EXPECT_TRUE(loadDll->ActiveSelf()) << "the loading screen finds the loader's object by name";
    EXPECT_FALSE(loadDll->GetComponent<LoadDll>()->Enabled()) << "the loader waits for the loading screen";

    const SceneObject* canvas = Root(*scene, "Canvas");
    ASSERT_NE(canvas, nullptr);
    const LoadingUI* screen = canvas->GetComponentInChildren<LoadingUI>(true);
    ASSERT_NE(screen, nullptr);
    // Each row resolves one field to a path, so a failure prints the field's name beside the place
    // it really points to. The splash row expects an unset reference: wiring that field in the
    // document would fail here until the row is changed too.
    const struct {
        std::string field;
        std::string path;
        std::string expected;
    } references[] = {
        {"logo", PathOf(screen->logo), "Canvas/LoadingUI/logo"},
        {"uiTip", PathOf(screen->uiTip), "Canvas/LoadingUI/uiTip"},
        {"uiProgressBar", PathOf(screen->uiProgressBar), "Canvas/LoadingUI/progressGroup/uiProgressBar"},
        {"uiProgressTip", PathOf(screen->uiProgressTip), "Canvas/LoadingUI/progressGroup/uiProgressTip"},
        {"effTrain", PathOf(screen->effTrain), "Canvas/LoadingUI/progressGroup/effTrain"},
        {"comfirmDialog", PathOf(screen->comfirmDialog), "Canvas/LoadingUI/comfirmDialog"},
        {"progressGroup", PathOf(screen->progressGroup), "Canvas/LoadingUI/progressGroup"},
        {"confirmMsg", PathOf(screen->confirmMsg), "Canvas/LoadingUI/comfirmDialog/confirmMsg"},
        {"titleMsg", PathOf(screen->titleMsg), "Canvas/LoadingUI/comfirmDialog/titleMsg"},
        {"btnOKMsg", PathOf(screen->btnOKMsg), "Canvas/LoadingUI/comfirmDialog/btnOK/btnOKMsg"},
        {"btnCancelMsg", PathOf(screen->btnCancelMsg), "Canvas/LoadingUI/comfirmDialog/btnCancel/btnCancelMsg"},
        {"txtVersion", PathOf(screen->txtVersion), "Canvas/LoadingUI/txtVersion"},
        {"splash", PathOf(screen->splash), "(none)"},
    };
    for (const auto& reference : references) {
        EXPECT_EQ(reference.path, reference.expected) << reference.field;
    }
    ASSERT_TRUE(screen->logo_CN);
    ASSERT_TRUE(screen->logo_TW);
    // Comparing widths tells the two images apart without looking at pixels; if both fields
    // resolved to the same image, the widths would be equal.
    EXPECT_NE(screen->logo_CN->Width(), screen->logo_TW->Width()) << "two different logos";
    EXPECT_EQ(screen->uiProgressBar.Get()->Type(), Engine::UI::UiImageType::Filled);
    // The dialog has to start hidden, since the terminal view reports no dialog until the screen
    // opens one.
    EXPECT_FALSE(screen->comfirmDialog.Get()->Owner().ActiveSelf());
    EXPECT_FALSE(screen->txtVersion.Get()->Owner().ActiveSelf());

    const Engine::Transform* dialog = screen->comfirmDialog.Get();
    // These buttons sit under a dialog that was just found inactive, so the search has to reach
    // into inactive objects.
    for (const char* button : {"btnOK", "btnCancel", "btnDownload1"}) {
        const Engine::Transform* found = LoadingUI::FindRecursive(dialog, button, true);
        ASSERT_NE(found, nullptr) << button;
        EXPECT_NE(found->Owner().GetComponent<Engine::UI::UiButton>(), nullptr) << button;
    }
    const Engine::Transform* download = LoadingUI::FindRecursive(dialog, "txtDownload1", true);
    ASSERT_NE(download, nullptr);
    EXPECT_NE(download->Owner().GetComponent<Engine::UI::UiText>(), nullptr);
    // Finding the text somewhere under the dialog is not enough: its direct parent has to be the
    // button it labels.
    EXPECT_EQ(download->Parent()->Owner().Name(), "btnDownload1");
}

TEST_F(LoadingScreenViewTest, TheTerminalViewFollowsTheLiveScreenAndItsDialogs)
{
    std::unique_ptr<Engine::Scene> scene = Engine::SceneLoader::BuildScene(Engine::SceneLoader::StartScenePath());
    ASSERT_TRUE(scene);
    // Without the loader nothing but the screen runs, so only this test opens dialogs.
    const_cast<SceneObject*>(Root(*scene, "LoadDll"))->SetName("LoadDll (left out)");
    // The rename has to happen before this line, because the loading screen looks for the loader's
    // object by its name once it runs. The move hands the scene to the manager and leaves the
    // local pointer empty.
    Engine::SceneManager::Instance().ReplaceActiveScene(std::move(scene));
    Engine::PlayerLoop::Instance().RunFrames(2);
    LoadingUI* screen = LoadingUI::Instance();
    ASSERT_NE(screen, nullptr);

    // Read gives the state at the moment of the call, so the test reads again after each change
    // and does not reuse an older view.
    LoadingScreenView view = LoadingScreenView::Read(*screen);
    EXPECT_EQ(view.tip, "开始对蜥蜴列车进行启动检查......");
    EXPECT_EQ(view.progress, 0.0f);
    EXPECT_FALSE(view.dialog);

    screen->SetProgress(1, 4);
    // 1 of 4 is 0.25, which a float holds exactly, so the comparison needs no tolerance.
    EXPECT_EQ(LoadingScreenView::Read(*screen).progress, 0.25f);

    int cancels = 0;
    int oks = 0;
    // The callbacks go cancel first and OK second, but the labels go OK first and cancel second,
    // and the message comes before the title. Swapping a pair still compiles, so the checks below
    // tell each one apart. The counters are captured by reference and must outlive the dialog's
    // callbacks.
    screen->ShowConfirmDialog(CSLib::Utility::Action<>(&cancels, [&cancels] { ++cancels; }),
                              CSLib::Utility::Action<>(&oks, [&oks] { ++oks; }), "消息", "标题", "重试", "取消", true);
    view = LoadingScreenView::Read(*screen);
    ASSERT_TRUE(view.dialog);
    EXPECT_EQ(view.dialog->title, "标题");
    EXPECT_EQ(view.dialog->message, "消息");
    ASSERT_EQ(view.dialog->buttons.size(), 2u);
    EXPECT_EQ(view.dialog->buttons[0].name, "btnOK");
    EXPECT_EQ(view.dialog->buttons[0].label, "重试");
    EXPECT_EQ(view.dialog->buttons[1].name, "btnCancel");
    EXPECT_EQ(view.dialog->buttons[1].label, "取消");
    // These check that the value is absent, not that it is zero or blank: at the start the bar was
    // visible with a progress of 0.
    EXPECT_FALSE(view.progress) << "the dialog hid the bar";
    EXPECT_FALSE(view.tip) << "the dialog hid the tip";
    // The view keeps a pointer to the live button, so pressing it acts on the screen itself. The
    // callback has run by the time Press returns, as the counter is checked without another frame.
    view.dialog->buttons[1].button->Press();
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(LoadingScreenView::Read(*screen).dialog) << "cancel leaves the dialog open";
    LoadingScreenView::Read(*screen).dialog->buttons[0].button->Press();
    EXPECT_EQ(oks, 1);
    view = LoadingScreenView::Read(*screen);
    EXPECT_FALSE(view.dialog);
    EXPECT_TRUE(view.progress) << "OK brings the bar back";

    // The list holds just the buttons on show, so btnCancel moves up to index 0 here, where the
    // dialog before had it at index 1.
    screen->ShowConfirmDialog(CSLib::Utility::Action<>(&cancels, [&cancels] { ++cancels; }), CSLib::Utility::Action<>(),
                              "消息", "标题", "确定", "退出", false);
    view = LoadingScreenView::Read(*screen);
    ASSERT_TRUE(view.dialog);
    ASSERT_EQ(view.dialog->buttons.size(), 1u) << "without an OK callback only cancel shows";
    EXPECT_EQ(view.dialog->buttons[0].name, "btnCancel");
    EXPECT_EQ(view.dialog->buttons[0].label, "退出");

    // Opened while the confirm dialog is still up, so its cancel button has to disappear. Both
    // callbacks are empty, yet both buttons show, unlike a confirm dialog without an OK callback.
    // The download label is passed before the OK label, although btnOK is listed first.
    screen->ShowDownloadDialog(CSLib::Utility::Action<>(), CSLib::Utility::Action<>(), "下载", "标题", "下载一", "稍后",
                               false);
    view = LoadingScreenView::Read(*screen);
    ASSERT_TRUE(view.dialog);
    ASSERT_EQ(view.dialog->buttons.size(), 2u);
    EXPECT_EQ(view.dialog->buttons[0].name, "btnOK");
    EXPECT_EQ(view.dialog->buttons[0].label, "稍后");
    EXPECT_EQ(view.dialog->buttons[1].name, "btnDownload1");
    EXPECT_EQ(view.dialog->buttons[1].label, "下载一");

    // The size, color and b tags have to go, while the space after "5MB" and the line break stay,
    // because they are part of the text.
    screen->ShowConfirmDialog(CSLib::Utility::Action<>(), CSLib::Utility::Action<>(&oks, [&oks] { ++oks; }),
                              "<size=26>更新资源大小：<color=#FF0000>5MB</color> \n空间不足</size>", "<b>系统提示</b>",
                              "<color=#4D3921>重试</color>", "退出", true);
    view = LoadingScreenView::Read(*screen);
    ASSERT_TRUE(view.dialog);
    EXPECT_EQ(view.dialog->message, "更新资源大小：5MB \n空间不足") << "the visible text, not the markup";
    EXPECT_EQ(view.dialog->title, "系统提示");
    EXPECT_EQ(view.dialog->buttons[0].label, "重试");

    // Closing from code has to clear the dialog from the view just as pressing OK did earlier.
    screen->HideConfirmDialog();
    EXPECT_FALSE(LoadingScreenView::Read(*screen).dialog);
}

}  // namespace
