/*
 * Builds the launcher's start scene in code and lets a test read the loading screen and press its
 * buttons while frames run on a virtual clock. SetUp gives the process-wide engine and launcher
 * settings known values, and TearDown clears or replaces them before the next test.
 * BuildStartScene keeps a reference to the LoadingUI, and the text, button and progress queries go
 * through it, answering with an empty, false or negative value when there is no screen. The
 * certificate authority is made once per suite and has to exist before SetUp names its file.
 * Console lines collect in one list that Logged and CountLogged search.
 */
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/net/NetworkStatus.h"
#include "engine/net/WebRequestManager.h"
#include "engine/net/WebRequestSettings.h"
#include "engine/storage/StorageSpace.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "launcher/boot/CLRClient.h"
#include "launcher/boot/LoadingUI.h"
#include "launcher/version/CLRData.h"
#include "launcher/version/CLRUpdateMgr.h"
#include "tests/launcher/support/LauncherTestState.h"
#include "tests/support/TestCa.h"
#include "tests/support/WebRequestFixture.h"

namespace LauncherTest {

// The start scene of the launcher on the virtual clock: the routine host CLRClient, the loading
// screen with its dialog tree (message, title, "btnOK", "btnCancel", "btnDownload1" with
// "txtDownload1", and the progress group), a test CA trusted by web requests, stored settings and
// the free space of the test's own, a local-area network, and every engine-console line recorded.
//
//   BuildStartScene();
//   ASSERT_TRUE(RunUntil([&] { return DialogOpen(); }));
//   EXPECT_EQ(DialogMessage(), CLRUpdateString::APP_DOWNLOAD_CONFIG_ERROR);
//   PressOk();
class StartSceneFixture : public LauncherState {
protected:
    struct ConsoleLine {
        std::string text;
        Engine::LogType type;
    };

    void SetUp() override
    {
        Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
        // The loop comes first, so the rest of the set-up already works with a reset loop on the
        // virtual clock.
        loop.Reset();
        loop.SetMode(Engine::ClockMode::Virtual);
        // Creates the test's own directory; Root() and P() are of use only after this call, which
        // is why the settings path is set later.
        LauncherState::SetUp();
        Engine::WebRequestSettings::SetExtraCaFile(Ca().CaFile());
        m_console.clear();
        Engine::StoredSettings::Instance().SetFilePath((Root() / "settings.json").string());
        // About 976 GiB (1000000 / 1024), so the result of a space check does not hang on the disk
        // of the machine running the tests.
        Engine::StorageSpace::SetOverrideMiB(1000000);
        Engine::NetworkStatus::SetOverride(Engine::Reachability::LocalAreaNetwork);
        CLRUpdateMgr::ResetState();
        CLRData::AppVersion = Engine::SemanticVersion(0, 0, 1);
        CLRData::PersistAppVersion = Engine::SemanticVersion(0, 0, 1);
        CLRData::GameVersionStr = "0.0.1";
        // The handler's second argument is dropped; only the text and the type are kept. The
        // handler captures this fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(
            this, [this](const std::string& text, const std::string&, Engine::LogType type) {
                m_console.push_back({text, type});
            }));
    }

    void TearDown() override
    {
        // Frames and web requests stop before the settings they work with are taken away. The
        // test's directory is removed last, by the base class.
        Engine::PlayerLoop::Instance().Reset();
        Engine::WebRequestManager::Shutdown();
        Engine::ConsoleLog::ClearHandler();
        Engine::WebRequestSettings::SetExtraCaFile("");
        Engine::StorageSpace::SetOverrideMiB(std::nullopt);
        Engine::NetworkStatus::SetOverride(std::nullopt);
        // Emptied while the path still names this test's file; after that the store points to
        // another name inside the directory that the base class is about to remove.
        Engine::StoredSettings::Instance().DeleteAll();
        Engine::StoredSettings::Instance().SetFilePath((Root() / "settings-unused.json").string());
        CLRUpdateMgr::ResetState();
        LauncherState::TearDown();
    }

    // One authority for the whole suite: making keys is the slow part of a test's set-up.
    static void SetUpTestSuite()
    {
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        CaFolder() = std::filesystem::temp_directory_path() / ("clr-ca-" + std::to_string(::getpid()));
        std::filesystem::create_directories(CaFolder());
        SuiteCa() = std::make_unique<TestSupport::TestCa>(CaFolder());
    }
    static void TearDownTestSuite()
    {
        // The authority is released before its folder is removed. The error code keeps a failed
        // removal from throwing.
        SuiteCa().reset();
        std::error_code ignored;
        std::filesystem::remove_all(CaFolder(), ignored);
    }

    // Dereferences without a check, so it is valid only between SetUpTestSuite and
    // TearDownTestSuite. A derived fixture that declares its own SetUpTestSuite hides the one here
    // and must call it.
    static const TestSupport::TestCa& Ca() { return *SuiteCa(); }

    // The start scene's objects; the screen takes its start step in the next frame.
    void BuildStartScene()
    {
        Engine::SceneObject::Create("CLRClient").AddComponent<CLRClient>();
        Engine::SceneObject& screenObject = Engine::SceneObject::Create("LoadingUI");
        Engine::SceneObject& progress = screenObject.CreateChild("progressGroup");
        Engine::SceneObject& tip = screenObject.CreateChild("uiTip");
        Engine::SceneObject& dialog = screenObject.CreateChild("comfirmDialog");
        Engine::SceneObject& message = dialog.CreateChild("confirmMsg");
        Engine::SceneObject& title = dialog.CreateChild("titleMsg");
        // PressOk, PressCancel and OkVisible find the buttons by these names, so a name changed
        // here has to change there as well.
        Engine::SceneObject& ok = dialog.CreateChild("btnOK");
        Engine::SceneObject& okLabel = ok.CreateChild("btnOKMsg");
        Engine::SceneObject& cancel = dialog.CreateChild("btnCancel");
        Engine::SceneObject& cancelLabel = cancel.CreateChild("btnCancelMsg");
        Engine::SceneObject& download = dialog.CreateChild("btnDownload1");
        download.CreateChild("txtDownload1").AddComponent<Engine::UI::UiText>();
        ok.AddComponent<Engine::UI::UiButton>();
        cancel.AddComponent<Engine::UI::UiButton>();
        download.AddComponent<Engine::UI::UiButton>();
        // The dialog starts closed. Its buttons stay active in themselves, but OkVisible looks at
        // the whole hierarchy and answers false until the dialog is shown.
        dialog.SetActive(false);

        // Added once its children exist, and wired in the same call, so the references are in
        // place when the start step runs in the next frame.
        LoadingUI& screen = screenObject.AddComponent<LoadingUI>();
        screen.progressGroup = &progress.GetTransform();
        screen.uiProgressBar = &progress.CreateChild("uiProgressBar").AddComponent<Engine::UI::UiImage>();
        screen.uiTip = &tip.AddComponent<Engine::UI::UiText>();
        screen.comfirmDialog = &dialog.GetTransform();
        screen.confirmMsg = &message.AddComponent<Engine::UI::UiText>();
        screen.titleMsg = &title.AddComponent<Engine::UI::UiText>();
        screen.btnOKMsg = &okLabel.AddComponent<Engine::UI::UiText>();
        screen.btnCancelMsg = &cancelLabel.AddComponent<Engine::UI::UiText>();
        m_screen = Engine::ObjectRef<LoadingUI>(screen);
    }

    // Null until BuildStartScene has run, which is why the queries below test it before use.
    LoadingUI* Screen() const { return m_screen.Get(); }

    bool DialogOpen() const { return Screen() != nullptr && Screen()->IsDialogOpen(); }
    std::string DialogMessage() const { return TextOf(&LoadingUI::confirmMsg); }
    std::string DialogTitle() const { return TextOf(&LoadingUI::titleMsg); }
    std::string OkLabel() const { return TextOf(&LoadingUI::btnOKMsg); }
    std::string CancelLabel() const { return TextOf(&LoadingUI::btnCancelMsg); }
    bool OkVisible() const { return ButtonActive("btnOK"); }
    float ProgressFill() const
    {
        const Engine::UI::UiImage* bar = Screen() == nullptr ? nullptr : Screen()->uiProgressBar.Get();
        // The -1 tells a missing screen or bar from a bar that is there but empty, at 0.
        return bar == nullptr ? -1.0f : bar->FillAmount();
    }
    bool ProgressVisible() const
    {
        const Engine::Transform* group = Screen() == nullptr ? nullptr : Screen()->progressGroup.Get();
        // Looks at the group's own flag only, unlike ButtonActive, which also takes the parents
        // into account.
        return group != nullptr && group->Owner().ActiveSelf();
    }

    // Presses a dialog button the way a click does; false when it is not there or not active.
    bool PressOk() { return Press("btnOK"); }
    bool PressCancel() { return Press("btnCancel"); }

    // Frames until `done` holds. The wall-clock limit only keeps a broken test from hanging.
    bool RunUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
    {
        return TestSupport::RunFramesUntil(done, limit);
    }

    void RunFrames(int frames)
    {
        // Runs exactly this many frames with no condition; zero or a negative number runs none.
        for (int i = 0; i < frames; ++i) {
            Engine::PlayerLoop::Instance().RunFrame();
        }
    }

    const std::vector<ConsoleLine>& Console() const { return m_console; }
    bool Logged(const std::string& text, std::optional<Engine::LogType> type = std::nullopt) const
    {
        for (const ConsoleLine& line : m_console) {
            // The whole text has to match: a search for "ab" does not find the line "abc". Without
            // a type, a line of whatever type counts.
            if (line.text == text && (!type || *type == line.type)) {
                return true;
            }
        }
        return false;
    }
    int CountLogged(const std::string& text) const
    {
        int count = 0;
        for (const ConsoleLine& line : m_console) {
            // Counts exact matches of every type, which lets a test show that a message was logged
            // once and not repeated.
            count += line.text == text ? 1 : 0;
        }
        return count;
    }

private:
    // Takes a pointer to a LoadingUI member, so the four text queries share one set of null
    // checks. A missing screen or text gives the same empty string as a blank label; where that
    // matters, check DialogOpen first.
    std::string TextOf(Engine::ObjectRef<Engine::UI::UiText> LoadingUI::*field) const
    {
        const Engine::UI::UiText* text = Screen() == nullptr ? nullptr : (Screen()->*field).Get();
        return text == nullptr ? std::string() : text->Text();
    }

    Engine::Transform* DialogButton(const std::string& name) const
    {
        // The search starts at the dialog rather than at the screen, so objects outside the dialog
        // cannot match.
        return Screen() == nullptr ? nullptr : LoadingUI::FindRecursive(Screen()->comfirmDialog.Get(), name, true);
    }

    bool ButtonActive(const std::string& name) const
    {
        const Engine::Transform* button = DialogButton(name);
        // A button inside a closed dialog counts as not active, even if its own flag is set.
        return button != nullptr && button->Owner().ActiveInHierarchy();
    }

    bool Press(const std::string& name)
    {
        Engine::Transform* button = DialogButton(name);
        Engine::UI::UiButton* control =
            button == nullptr ? nullptr : button->Owner().GetComponent<Engine::UI::UiButton>();
        // Covers a missing screen, a missing button, an object without a UiButton and a button
        // that takes no input. In each case nothing is pressed, so tests should check the result.
        if (control == nullptr || !control->IsInteractable()) {
            return false;
        }
        control->Press();
        return true;
    }

    static std::unique_ptr<TestSupport::TestCa>& SuiteCa()
    {
        // Held in a function-local static, so this header needs no separate definition. Suites
        // built on this fixture share the slot; they run one after another, each filling it at its
        // start and emptying it at its end.
        static std::unique_ptr<TestSupport::TestCa> ca;
        return ca;
    }
    static std::filesystem::path& CaFolder()
    {
        static std::filesystem::path folder;
        return folder;
    }

    Engine::ObjectRef<LoadingUI> m_screen;
    std::vector<ConsoleLine> m_console;
};

}  // namespace LauncherTest
