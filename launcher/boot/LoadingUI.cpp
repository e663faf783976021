/*
 * Drives the launcher's loading screen from its creation to the hand-over to the update phase, and
 * shows progress and questions on it afterwards. OnCreate settles the region and the logo, then
 * calls StartRun at once or after a splash delay, and StartRun enables the LoadDll behaviour.
 * Start publishes the instance and measures the layout that the progress methods later use to
 * place the moving effect. Both dialogs share one root and one set of buttons, so each opening
 * sets button visibility and listeners anew. References are checked before use, so a scene that
 * lacks a widget loses that widget's effect and nothing else.
 */
#include "launcher/boot/LoadingUI.h"

#include <algorithm>
#include <cmath>

#include "cslib/utility/Format.h"
#include "engine/core/Application.h"
#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/storage/PackageFileReader.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiEventReceivers.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "launcher/boot/CLRBuildSettings.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRIdentityFiles.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/boot/CLRUtil.h"
#include "launcher/boot/LoadDll.h"

using CSLib::Utility::Action;
using CSLib::Utility::Delegate;
using Engine::ConsoleLog;
using Engine::ObjectRef;
using Engine::SceneObject;
using Engine::Transform;
using Engine::UI::UiButton;
using Engine::UI::UiRect;
using Engine::UI::UiText;

namespace {

// A reference, not a raw pointer: once the start scene is unloaded the instance reads null.
ObjectRef<LoadingUI>& InstanceRef()
{
    static ObjectRef<LoadingUI> instance;
    return instance;
}

// For the results of lookups by name, which are null when the scene has no such child.
void SetActive(const Transform* transform, bool active)
{
    if (transform != nullptr) {
        transform->Owner().SetActive(active);
    }
}

template <typename T>
void SetActive(const ObjectRef<T>& ref, bool active)
{
    if (T* target = ref.Get()) {
        target->Owner().SetActive(active);
    }
}

void SetText(const ObjectRef<UiText>& ref, const std::string& text)
{
    if (UiText* target = ref.Get()) {
        target->SetText(text);
    }
}

// The button's click listeners become exactly `listener`.
void ReplaceListeners(const Transform* button, const Delegate<>& listener)
{
    if (button == nullptr) {
        return;
    }
    if (UiButton* control = button->Owner().GetComponent<UiButton>()) {
        // The dialogs reuse the same buttons, so without the Clear a second opening would also run
        // the callback of the first.
        control->OnClick().Clear();
        control->OnClick().Add(listener);
    }
}

// Escape on a dialog: the selected button passes the cancel to the screen, which presses the
// dialog's cancel button when it shows one.
class DialogCancelKey : public Engine::Cloneable<DialogCancelKey, Engine::Behaviour>,
                        public Engine::UI::CancelReceiver {
public:
    void OnCancelled(Engine::UI::UiEvent& /*event*/) override
    {
        if (LoadingUI* screen = LoadingUI::Instance()) {
            screen->AnswerCancel();
        }
    }
};

bool ShowsSplash()
{
    switch (Engine::Application::Platform()) {
    case Engine::PlayerPlatform::Editor:
    case Engine::PlayerPlatform::AndroidPlayer:
    case Engine::PlayerPlatform::IosPlayer:
    case Engine::PlayerPlatform::WindowsPlayer:
        return true;
    default:
        return false;
    }
}

}  // namespace

LoadingUI* LoadingUI::Instance()
{
    return InstanceRef().Get();
}

void LoadingUI::LoadGameRegion()
{
    region = CLRIdentityFiles::LoadGameRegion();
}

void LoadingUI::OnCreate()
{
    // Readers bind to the package open now; without one every packaged file reads as absent.
    if (!Engine::PackageFileReader().IsReady()) {
        ConsoleLog::Warning("LoadingUI: no application package is open; packaged files read as absent");
    }
    // Must come first: the logo choice below and the version URL in Start both read `region`.
    LoadGameRegion();
    if (Engine::UI::UiImage* image = logo.Get()) {
        // Only the exact text "CN" selects logo_CN; any other region, an empty one included, gets
        // logo_TW.
        const std::optional<Engine::Sprite>& chosen = region == "CN" ? logo_CN : logo_TW;
        image->SetSprite(chosen);
        // The rect takes the sprite's own size, so logos of different proportions are not
        // stretched. Without a sprite the size from the scene stays.
        if (auto* rect = dynamic_cast<UiRect*>(&image->GetTransform()); rect != nullptr && chosen) {
            rect->SetSizeWithCurrentAnchors(Engine::UI::RectAxis::Horizontal, static_cast<float>(chosen->Width()));
            rect->SetSizeWithCurrentAnchors(Engine::UI::RectAxis::Vertical, static_cast<float>(chosen->Height()));
        }
    }
    ConsoleLog::Info("===========================ExtractLoading Awake=================================region：" +
                     region);
    // A scene without a splash object skips the wait as well, so the update phase does not depend
    // on the splash being set.
    if (ShowsSplash() && splash) {
        splash->SetActive(true);
        StartRoutine(SplashWait());
    } else {
        ConsoleLog::Info("===========================StartRun=================================");
        StartRun();
    }
}

Engine::Routine LoadingUI::SplashWait()
{
    co_await Engine::WaitSeconds(kSplashSeconds);
    StartRun();
}

void LoadingUI::StartRun()
{
    ConsoleLog::Info("===========================ExtractLoading StartRun=================================");
    // Looked up by object name, so renaming that object in the scene stops the launcher here with
    // only the error line.
    SceneObject* host = SceneObject::Find("LoadDll");
    LoadDll* loader = host == nullptr ? nullptr : host->GetComponent<LoadDll>();
    if (loader == nullptr) {
        ConsoleLog::Error(
            "LoadingUI: no active scene object \"LoadDll\" with the LoadDll behaviour; the update phase cannot start");
        return;
    }
    // Enabled after this screen was created, the loader starts after this screen's start step,
    // so Instance() is set when its start routine reads it.
    loader->SetEnabled(true);
}

void LoadingUI::Start()
{
    // Relies on OnCreate having set `region`. It also has to happen before the loader's start
    // routine runs.
    CLRConsts::versionUrl() = CLRBuildSettings::VersionUrlFor(region);
    InstanceRef() = ObjectRef<LoadingUI>(this);
    ShowProgress(true);
    if (UiRect* train = effTrain.Get()) {
        const glm::vec2 anchored = train->AnchoredPosition();
        // Only y is read again, by SetTrainEff, which replaces x with every progress step.
        m_effAnchorPos = glm::vec3(anchored.x, anchored.y, 0.0f);
    }
    if (Engine::UI::UiImage* bar = uiProgressBar.Get()) {
        if (const auto* rect = dynamic_cast<const UiRect*>(&bar->GetTransform())) {
            // Replaces the default of 1334, which stays in force when the bar or its rect is
            // absent.
            m_imgProgressWidth = rect->RectWidth();
        }
    }
    // Last, because it sets progress to 0 and so moves the effect: before the anchor is read
    // above, that would put it at y = 0 and lose the height set in the scene.
    StartCheckLoad();
}

void LoadingUI::OnDestroy()
{
    // A screen destroyed after another one has registered must not clear the newer registration.
    if (InstanceRef().Get() == this) {
        InstanceRef().Reset();
    }
}

void LoadingUI::SetProgress(float current, float total)
{
    // The argument order matters: std::min returns its first argument when the comparison is
    // false, so a NaN from 0 / 0 survives to the check below. With the arguments swapped, 0 of 0
    // would come out as 1, a full bar. A positive current over a zero total is infinity and is
    // capped to 1.
    float fraction = std::min(current / total, 1.0f);
    if (std::isnan(fraction)) {
        fraction = 0.0f;  // 0 of 0: nothing to show yet, not a bar and effect at no place
    }
    if (Engine::UI::UiImage* bar = uiProgressBar.Get()) {
        bar->SetFillAmount(fraction);
    }
    SetTrainEff(fraction);
}

// Unlike SetProgress, this also records the fraction in m_Progress and writes the percentage and
// the tip. The delay is ignored and the bar jumps at once. For example, 1 of 4 gives 0.25, the
// text "(25%)" and, at the default width, the effect at x = 333.5.
void LoadingUI::SetProgressDelay(float current, float total, float /*delay*/, const std::string& txt)
{
    float fraction = current / total;
    if (std::isnan(fraction)) {
        // 0 of 0 counts as no progress, which also keeps NaN out of the percentage text.
        fraction = 0.0f;
    }
    m_Progress = fraction;
    if (Engine::UI::UiImage* bar = uiProgressBar.Get()) {
        bar->SetFillAmount(fraction);
    }
    SetText(uiProgressTip, CSLib::Utility::Format("({0:0%})", fraction));
    SetTrainEff(fraction);
    ShowTip(txt);
}

void LoadingUI::SetTrainEff(float p)
{
    // p is a fraction of the bar's width, not a position: 0.5 of a width of 1334 puts the effect
    // at x = 667.
    if (UiRect* train = effTrain.Get()) {
        train->SetAnchoredPosition(glm::vec2(m_imgProgressWidth * p, m_effAnchorPos.y));
    }
}

void LoadingUI::ShowTip(const std::string& txt)
{
    if (UiText* tip = uiTip.Get()) {
        // OpenDialog may have hidden the tip, so a new text brings it back.
        if (!tip->Owner().ActiveSelf()) {
            tip->Owner().SetActive(true);
        }
        tip->SetText(txt);
    }
}

void LoadingUI::ShowProgress(bool isShow)
{
    SetActive(progressGroup, isShow);
}

Transform* LoadingUI::FindRecursive(const Transform* parent, const std::string& name, bool incInactive)
{
    return CLRUtil::FindRecursive(parent, name, incInactive);
}

Transform* LoadingUI::DialogChild(const std::string& name) const
{
    // Inactive children are included because each dialog hides buttons that the next one has to
    // find in order to show them again.
    return FindRecursive(comfirmDialog.Get(), name, true);
}

void LoadingUI::CloseDialogAndShowProgress()
{
    // Shows the bar and tip whether or not the dialog had hidden them.
    SetActive(comfirmDialog, false);
    SetActive(progressGroup, true);
    SetActive(uiTip, true);
}

bool LoadingUI::OpenDialog(const Action<>& first, const Action<>& second, const std::string& msg,
                           const std::string& title, bool hideProgressBar)
{
    m_cancelCB = first;
    m_OKCB = second;
    // On false the callers return before they touch labels or listeners, so neither callback is
    // attached to a button.
    if (!comfirmDialog) {
        return false;
    }
    SetActive(comfirmDialog, true);
    // When false, the bar and tip keep their present state; they are not switched on.
    if (hideProgressBar) {
        SetActive(progressGroup, false);
        SetActive(uiTip, false);
    }
    SetText(confirmMsg, msg);
    SetText(titleMsg, title);
    return true;
}

// Called last by both dialogs, once the visibility of the buttons is settled, since the choice
// depends on their state.
void LoadingUI::SelectFirstButton()
{
    Engine::UI::UiEventSystem* events = Engine::UI::UiEventSystem::Current();
    UiButton* first = nullptr;
    // The order is the preference: an interactable btnOK wins over the others. The loop does not
    // stop at the first match, because each button found also needs the Escape handler.
    for (const char* name : {"btnOK", "btnCancel", "btnDownload1"}) {
        const Transform* button = DialogChild(name);
        if (button == nullptr) {
            continue;
        }
        // Buttons outlive a single dialog, so the handler is added once; a second copy would
        // answer one Escape twice.
        if (button->Owner().GetComponent<DialogCancelKey>() == nullptr) {
            button->Owner().AddComponent<DialogCancelKey>();
        }
        UiButton* control = button->Owner().GetComponent<UiButton>();
        if (first == nullptr && control != nullptr && control->IsInteractable()) {
            first = control;
        }
    }
    // Without an event system (headless) nothing is pressed by keys: the terminal answers.
    if (events != nullptr && first != nullptr && !events->AlreadySelecting()) {
        events->SetSelectedObject(&first->Owner());
    }
}

void LoadingUI::AnswerCancel()
{
    // A button can remain selected after its dialog has closed; Escape then does nothing.
    if (!IsDialogOpen()) {
        return;
    }
    const Transform* cancel = DialogChild("btnCancel");
    // The download dialog hides btnCancel, so Escape leaves that dialog open.
    if (cancel == nullptr || !cancel->Owner().ActiveInHierarchy()) {
        return;
    }
    if (UiButton* control = cancel->Owner().GetComponent<UiButton>()) {
        // Goes through the button rather than a stored callback, so Escape takes the same path as
        // a click.
        control->Press();
    }
}

bool LoadingUI::IsDialogOpen() const
{
    const Transform* root = comfirmDialog.Get();
    // Reads the root's own flag, the one OpenDialog and the closing methods set, not whether its
    // parents are active.
    return root != nullptr && root->Owner().ActiveSelf();
}

void LoadingUI::ShowConfirmDialog(Action<> cancelCB, Action<> OKCB, const std::string& msg, const std::string& title,
                                  const std::string& okBtnMsg, const std::string& cancelBtnMsg, bool hideProgressBar)
{
    if (!OpenDialog(cancelCB, OKCB, msg, title, hideProgressBar)) {
        return;
    }
    SetText(btnOKMsg, okBtnMsg);
    SetText(btnCancelMsg, cancelBtnMsg);
    SetActive(DialogChild("btnCancel"), true);
    SetActive(DialogChild("btnDownload1"), false);

    // Cancel never closes the dialog: the flow behind it decides what comes next.
    ReplaceListeners(DialogChild("btnCancel"), Delegate<>(this, [cancelCB] {
                         // Without a callback the cancel button is still shown, but pressing it
                         // has no effect.
                         if (cancelCB) {
                             cancelCB();
                         }
                     }));
    Transform* ok = DialogChild("btnOK");
    // No OK callback means a dialog with only a cancel answer.
    if (!OKCB) {
        SetActive(ok, false);
        SelectFirstButton();
        return;
    }
    // Shown again: a dialog without an OK answer before this one hid it.
    SetActive(ok, true);
    const ObjectRef<LoadingUI> self(this);
    ReplaceListeners(ok, Delegate<>(this, [self, OKCB] {
                         if (LoadingUI* screen = self.Get()) {
                             // Closed before OKCB runs, so that a further dialog opened by OKCB
                             // stays open. In the reverse order this call would hide it again.
                             screen->CloseDialogAndShowProgress();
                         }
                         OKCB();
                     }));
    SelectFirstButton();
}

void LoadingUI::ShowDownloadDialog(Action<> CB1, Action<> CB2, const std::string& msg, const std::string& title,
                                   const std::string& btnMsg1, const std::string& btnMsg2, bool hideProgressBar)
{
    if (!OpenDialog(CB1, CB2, msg, title, hideProgressBar)) {
        return;
    }
    // This label has no reference field, unlike the other button texts, so it is found by name.
    if (Transform* label = DialogChild("txtDownload1")) {
        if (UiText* text = label->Owner().GetComponent<UiText>()) {
            text->SetText(btnMsg1);
        }
    }
    SetText(btnOKMsg, btnMsg2);
    SetActive(DialogChild("btnCancel"), false);
    SetActive(DialogChild("btnDownload1"), true);
    // Shown again: a confirm dialog without an OK answer before this one hid it.
    SetActive(DialogChild("btnOK"), true);

    const ObjectRef<LoadingUI> self(this);
    ReplaceListeners(DialogChild("btnDownload1"), Delegate<>(this, [self, CB1] {
                         // An empty callback leaves the dialog open; the button is not hidden as
                         // OK is in the confirm dialog.
                         if (!CB1) {
                             return;
                         }
                         // Here the callback comes first and the dialog is still open while it
                         // runs. The screen is looked up afterwards, since CB1 may have led to its
                         // destruction.
                         CB1();
                         if (LoadingUI* screen = self.Get()) {
                             screen->CloseDialogAndShowProgress();
                         }
                     }));
    ReplaceListeners(DialogChild("btnOK"), Delegate<>(this, [self, CB2] {
                         if (!CB2) {
                             return;
                         }
                         // Closes first and then calls, the same order as OK in the confirm
                         // dialog.
                         if (LoadingUI* screen = self.Get()) {
                             screen->CloseDialogAndShowProgress();
                         }
                         CB2();
                     }));
    SelectFirstButton();
}

void LoadingUI::HideConfirmDialog()
{
    // Hides the root only: no callback runs, and a bar and tip hidden by OpenDialog stay hidden
    // until something else shows them.
    SetActive(comfirmDialog, false);
}

void LoadingUI::ShowVersion()
{
    SetActive(txtVersion, true);
}

void LoadingUI::ShowExtractLoading()
{
    SetVisible(true);
    isTicking = true;
}

void LoadingUI::HideExtractLoading()
{
    SetVisible(false);
    isTicking = false;
}

void LoadingUI::SetVisible(bool show)
{
    if (Owner().ActiveSelf() != show) {
        Owner().SetActive(show);
    }
}

void LoadingUI::StartCheckLoad()
{
    SetProgress(0.0f, 1.0f);
    ShowTip(CLRUpdateString::APP_PACKAGE_CHECKING_START);
}

void LoadingUI::RemapReferences(const Engine::CloneMap& map)
{
    // Covers each ObjectRef field of the class. A new one has to be added here, or a cloned screen
    // would keep pointing at the original's widgets. The two logo sprites are values and need no
    // remapping.
    map.Remap(logo);
    map.Remap(uiTip);
    map.Remap(uiProgressBar);
    map.Remap(uiProgressTip);
    map.Remap(effTrain);
    map.Remap(comfirmDialog);
    map.Remap(progressGroup);
    map.Remap(confirmMsg);
    map.Remap(titleMsg);
    map.Remap(btnOKMsg);
    map.Remap(btnCancelMsg);
    map.Remap(txtVersion);
    map.Remap(splash);
}
