/*
 * Builds the launcher's start scene inside a test package and lets tests drive and inspect it.
 * SetUp clears engine-wide state and begins recording; LoadStartScene then generates the scene
 * document, packs it with the region file and logos, and loads it. From there a test advances
 * frames, presses dialog buttons and reads texts, active flags and recorded lines. The engine
 * parts used here are shared by the whole process, so TearDown has to undo what SetUp and the
 * scene left behind.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/host/HostSettings.h"
#include "engine/host/HostSide.h"
#include "engine/net/WebRequestManager.h"
#include "engine/scene/AssetBundle.h"
#include "engine/scene/BuiltInTemplates.h"
#include "engine/scene/SceneLoader.h"
#include "engine/storage/StorageSpace.h"
#include "engine/storage/StoredSettings.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiText.h"
#include "launcher/boot/LoadDll.h"
#include "launcher/boot/LoadingUI.h"
#include "launcher/version/CLRUpdateMgr.h"
#include "tests/launcher/support/LauncherTestState.h"
#include "tests/support/PngHeader.h"

namespace LauncherTest {

using TestSupport::PngHeader;

// The defaults give region "TW", no splash reference, the loader object present and an empty
// settings object.
struct BootSceneOptions {
    std::string region = "TW";
    bool splash = false;
    bool loader = true;  // the disabled "LoadDll" object
    std::string buildSettings = "{}";
    TestSupport::ZipEntries entries;  // more package entries
};

// The start scene as a scene document in the package: the routine host, the loading screen with
// its logo, progress group (bar 800 wide, pivot at its left edge; effect at (30, 12)), tip line,
// version line, the dialog tree (buttons below a "Buttons" group, so they are found below the
// root, not only directly under it) and optionally a splash, and the disabled loader. The engine
// runs on the virtual clock; every engine-console line is recorded.
class BootScene : public LauncherState {
protected:
    void SetUp() override
    {
        // These clean-ups run at both ends of a test, because loads, bundles or templates from
        // earlier tests in the process could otherwise leak into this one.
        Engine::SceneLoader::CancelAll();
        Engine::AssetBundle::UnloadAll();
        Engine::BuiltInTemplates::Clear();
        Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
        loop.Reset();
        loop.SetMode(Engine::ClockMode::Virtual);
        // Root() is used only after the base set-up here and only before the base tear-down at the
        // end.
        LauncherState::SetUp();
        Engine::StoredSettings::Instance().SetFilePath((Root() / "settings.json").string());
        // A fixed figure of 1000000 MiB, about 976 GiB, keeps results independent of the machine's
        // real disk. TearDown removes the override again.
        Engine::StorageSpace::SetOverrideMiB(1000000);
        Engine::HostSide::Instance().Configure(Engine::HostSettings{});
        CLRUpdateMgr::ResetState();
        // A static member outlives the fixture, so a bundle left by one test would be visible to
        // the next.
        LoadDll::fixeduiAB.reset();
        // The lambda writes into this fixture's lists, so it must be removed before the fixture is
        // destroyed. Everything that is not Info goes to m_errors, warnings included.
        Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(
            this, [this](const std::string& text, const std::string&, Engine::LogType type) {
                (type == Engine::LogType::Info ? m_info : m_errors).push_back(text);
            }));
    }

    void TearDown() override
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::SceneLoader::CancelAll();
        Engine::AssetBundle::UnloadAll();
        Engine::BuiltInTemplates::Clear();
        Engine::WebRequestManager::Shutdown();
        // After this no console line can reach the fixture through the captured pointer.
        Engine::ConsoleLog::ClearHandler();
        Engine::HostSide::Instance().Reset();
        Engine::StorageSpace::SetOverrideMiB(std::nullopt);
        // Values are deleted while the path still names settings.json; only then is it pointed at
        // a different file.
        Engine::StoredSettings::Instance().DeleteAll();
        Engine::StoredSettings::Instance().SetFilePath((Root() / "settings-unused.json").string());
        CLRUpdateMgr::ResetState();
        LoadDll::fixeduiAB.reset();
        LauncherState::TearDown();
    }

    static BootSceneOptions Options(std::string region, bool splash = false)
    {
        BootSceneOptions options;
        options.region = std::move(region);
        options.splash = splash;
        return options;
    }

    static std::string StartSceneDocument(const BootSceneOptions& options)
    {
        // The part of a dialog button that follows its name. It has no braces of its own; the
        // places that insert it supply them.
        const std::string button =
            R"("components": [{"type": "UiButton"}], "children": [{"name": "Label", "components": [{"type": "UiText"}]}])";
        // The fields refer to objects by full path from the root, so each path must match the
        // "name" entries in the child tree below. Renaming or moving an object means changing both
        // places. The two logo names match the files that LoadStartScene adds under resources.
        std::string document = R"({"name": "start", "objects": [
            {"name": "CLRClient", "components": [{"type": "CLRClient"}]},
            {"name": "Canvas", "components": [{"type": "Canvas"}, {"type": "LoadingUI", "fields": {
                "logo_CN": "logo_CN", "logo_TW": "logo_TW", "logo": "Canvas/Logo", "uiTip": "Canvas/Tip",
                "uiProgressBar": "Canvas/Progress/Bar", "uiProgressTip": "Canvas/Progress/Percent",
                "effTrain": "Canvas/Progress/Train", "comfirmDialog": "Canvas/Dialog", "progressGroup": "Canvas/Progress",
                "confirmMsg": "Canvas/Dialog/Msg", "titleMsg": "Canvas/Dialog/Title",
                "btnOKMsg": "Canvas/Dialog/Buttons/btnOK/Label", "btnCancelMsg": "Canvas/Dialog/Buttons/btnCancel/Label",
                "txtVersion": "Canvas/Version")";
        // The literal above stops inside the fields object, so both branches must close it, the
        // component and the list. Only the reference to the splash is optional; the "Splash"
        // object itself is in the tree either way.
        document += options.splash ? R"(, "splash": "Canvas/Splash"}}],)" : "}}],";
        // Progress, Tip, Version, Splash and Dialog start inactive, so finding one of them active
        // later means that something switched it on.
        document += R"(
              "children": [
                {"name": "Logo", "transform": {"type": "UiRect"}, "components": [{"type": "UiImage"}]},
                {"name": "Progress", "transform": {"type": "UiRect"}, "active": false, "children": [
                  {"name": "Bar", "transform": {"type": "UiRect", "fields": {"sizeDelta": [800, 20], "pivot": [0, 0.5]}},
                   "components": [{"type": "UiImage", "fields": {"type": 1, "fillAmount": 0.5}}]},
                  {"name": "Percent", "components": [{"type": "UiText"}]},
                  {"name": "Train", "transform": {"type": "UiRect", "fields": {"anchoredPosition": [30, 12]}}}]},
                {"name": "Tip", "active": false, "components": [{"type": "UiText"}]},
                {"name": "Version", "active": false, "components": [{"type": "UiText", "fields": {"text": "1.2.0"}}]},
                {"name": "Splash", "active": false},
                {"name": "Dialog", "active": false, "children": [
                  {"name": "Msg", "components": [{"type": "UiText"}]},
                  {"name": "Title", "components": [{"type": "UiText"}]},
                  {"name": "Buttons", "children": [
                    {"name": "btnOK", )" +
                    button + R"(},
                    {"name": "btnCancel", )" +
                    button + R"(},
                    {"name": "btnDownload1", "active": false, "components": [{"type": "UiButton"}],
                     "children": [{"name": "txtDownload1", "components": [{"type": "UiText"}]}]}]}]}]})";
        if (options.loader) {
            // The loader is a second root object beside the canvas, hence the leading comma and no
            // "Canvas/" in its path.
            document += R"(, {"name": "LoadDll", "components": [{"type": "LoadDll", "enabled": false}]})";
        }
        document += "]}";
        return document;
    }

    // Opens the package and loads the start scene: the creation steps run now, the start steps
    // in the next frame.
    void LoadStartScene(const BootSceneOptions& options = {})
    {
        // Works on a copy, so the caller's options stay unchanged and can be used again.
        TestSupport::ZipEntries entries = options.entries;
        entries.emplace_back("scenes/start.json", StartSceneDocument(options));
        entries.emplace_back("assets/game_region.txt", options.region);
        // The two logos differ in size, 320 by 96 and 300 by 80, so a test can tell from the
        // dimensions which one is shown.
        entries.emplace_back("resources/logo_CN.png", PngHeader(320, 96));
        entries.emplace_back("resources/logo_TW.png", PngHeader(300, 80));
        OpenPackage(entries, options.buildSettings);
        // A failed ASSERT leaves only this function, not the test that called it, so the caller
        // carries on without a scene.
        ASSERT_TRUE(Engine::SceneLoader::LoadStartScene());
    }

    static void RunFrames(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Engine::PlayerLoop::Instance().RunFrame();
        }
    }

    // Frames until `done` holds, at most `frames` of them.
    template <typename Done>
    static bool RunUntil(Done done, int frames = 2000)
    {
        // The condition is checked before each frame, so one that already holds runs no frame at
        // all. The loop also ends early when RunFrame returns false.
        for (int i = 0; i < frames && !done(); ++i) {
            if (!Engine::PlayerLoop::Instance().RunFrame()) {
                break;
            }
        }
        // The condition is evaluated once more here, so it must tolerate repeated calls and should
        // not change what it tests.
        return done();
    }

    static LoadingUI* ScreenInScene()
    {
        Engine::SceneObject* canvas = Engine::SceneObject::Find("Canvas");
        return canvas == nullptr ? nullptr : canvas->GetComponent<LoadingUI>();
    }
    static LoadDll* Loader()
    {
        Engine::SceneObject* host = Engine::SceneObject::Find("LoadDll");
        return host == nullptr ? nullptr : host->GetComponent<LoadDll>();
    }
    // Paths start below the canvas: "Dialog/Msg", not "Canvas/Dialog/Msg" as in the scene
    // document's fields.
    static Engine::SceneObject* Object(const std::string& path)
    {
        Engine::SceneObject* canvas = Engine::SceneObject::Find("Canvas");
        return canvas == nullptr ? nullptr : canvas->FindChild(path);
    }
    // A missing object also gives false, so a mistyped path looks the same as a hidden object.
    static bool Active(const std::string& path)
    {
        const Engine::SceneObject* object = Object(path);
        return object != nullptr && object->ActiveSelf();
    }
    static std::string TextAt(const std::string& path)
    {
        const Engine::SceneObject* object = Object(path);
        const auto* text = object == nullptr ? nullptr : object->GetComponent<Engine::UI::UiText>();
        return text == nullptr ? std::string("<none>") : text->Text();
    }
    // Presses a dialog button as a click does, active or not (a hidden button must do no harm).
    static void Press(const std::string& button)
    {
        // Takes the bare name, such as "btnOK". A missing button or component fails the test
        // instead of passing as a press without effect.
        Engine::SceneObject* object = Object("Dialog/Buttons/" + button);
        ASSERT_NE(object, nullptr) << button;
        Engine::UI::UiButton* control = object->GetComponent<Engine::UI::UiButton>();
        ASSERT_NE(control, nullptr) << button;
        control->OnClick().Invoke();
    }
    // Returns 0 for a missing object, but an object that exists must carry a UiButton, because the
    // component is used without a check.
    static std::size_t Listeners(const std::string& button)
    {
        Engine::SceneObject* object = Object("Dialog/Buttons/" + button);
        return object == nullptr ? 0 : object->GetComponent<Engine::UI::UiButton>()->OnClick().Count();
    }

    // Matches a whole line exactly, in either list; ErrorContains accepts a fragment but looks
    // only at lines that are not Info.
    bool Logged(const std::string& text) const
    {
        for (const std::vector<std::string>* lines : {&m_info, &m_errors}) {
            for (const std::string& line : *lines) {
                if (line == text) {
                    return true;
                }
            }
        }
        return false;
    }
    bool ErrorContains(const std::string& part) const
    {
        for (const std::string& line : m_errors) {
            if (line.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }
    const std::vector<std::string>& InfoLines() const { return m_info; }
    const std::vector<std::string>& ErrorLines() const { return m_errors; }

private:
    // With two separate lists, the order between an info line and an error line is not kept.
    // Neither list is cleared during a test, so searches cover everything since SetUp.
    std::vector<std::string> m_info;
    std::vector<std::string> m_errors;
};

}  // namespace LauncherTest
