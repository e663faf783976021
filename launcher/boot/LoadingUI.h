#pragma once

#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "cslib/utility/Action.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/storage/Sprite.h"

namespace Engine {
class CloneMap;
class SceneObject;
class Transform;
}  // namespace Engine
namespace Engine::UI {
class UiImage;
class UiRect;
class UiText;
}  // namespace Engine::UI

// The loading screen of the start scene: logo, progress bar with its moving effect, the tip line,
// and the one modal dialog through which every launcher failure and question reaches the user.
//
//   LoadingUI::Instance()->ShowConfirmDialog(Quit, Retry, CLRUpdateString::APP_DOWNLOAD_CONFIG_ERROR,
//                                            CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT, "重试", "取消", true);
//
// The reference fields are set in the scene document; every operation tolerates an absent one.
// The dialog's buttons "btnOK", "btnCancel", "btnDownload1" (label: the text of "txtDownload1")
// are found by name anywhere below `comfirmDialog`, inactive ones included. An opened dialog
// selects its first shown button in the current event system, so it answers keys too.
class LoadingUI : public Engine::Cloneable<LoadingUI, Engine::Behaviour> {
public:
    // The live screen: set in its start step, null once it is destroyed.
    static LoadingUI* Instance();

    // Editor-set references (document fields of the same names).
    std::optional<Engine::Sprite> logo_CN;
    std::optional<Engine::Sprite> logo_TW;
    Engine::ObjectRef<Engine::UI::UiImage> logo;
    Engine::ObjectRef<Engine::UI::UiText> uiTip;
    Engine::ObjectRef<Engine::UI::UiImage> uiProgressBar;
    Engine::ObjectRef<Engine::UI::UiText> uiProgressTip;
    Engine::ObjectRef<Engine::UI::UiRect> effTrain;
    Engine::ObjectRef<Engine::Transform> comfirmDialog;
    Engine::ObjectRef<Engine::Transform> progressGroup;
    Engine::ObjectRef<Engine::UI::UiText> confirmMsg;
    Engine::ObjectRef<Engine::UI::UiText> titleMsg;
    Engine::ObjectRef<Engine::UI::UiText> btnOKMsg;
    Engine::ObjectRef<Engine::UI::UiText> btnCancelMsg;
    Engine::ObjectRef<Engine::UI::UiText> txtVersion;
    Engine::ObjectRef<Engine::SceneObject> splash;

    // State set by the code.
    std::string region;
    float m_Progress = -1.0f;
    glm::vec3 m_effAnchorPos{0.0f};
    float m_imgProgressWidth = 1334.0f;
    bool isTicking = false;

    static constexpr double kSplashSeconds = 3.5;

    void SetProgress(float current, float total);
    void SetProgressDelay(float current, float total, float delay, const std::string& txt);
    void ShowTip(const std::string& txt);
    void ShowProgress(bool isShow);
    void ShowConfirmDialog(CSLib::Utility::Action<> cancelCB, CSLib::Utility::Action<> OKCB, const std::string& msg,
                           const std::string& title, const std::string& okBtnMsg, const std::string& cancelBtnMsg,
                           bool hideProgressBar);
    void ShowDownloadDialog(CSLib::Utility::Action<> CB1, CSLib::Utility::Action<> CB2, const std::string& msg,
                            const std::string& title, const std::string& btnMsg1, const std::string& btnMsg2,
                            bool hideProgressBar);
    void HideConfirmDialog();
    void ShowVersion();
    void ShowExtractLoading();
    void HideExtractLoading();
    void SetVisible(bool show);
    void StartCheckLoad();
    void StartRun();
    void SetTrainEff(float p);
    // Sets `region` from the package's game_region.txt (CLRIdentityFiles' rule).
    void LoadGameRegion();

    // Escape's answer: presses the open dialog's cancel button when it shows one.
    void AnswerCancel();

    // True while the dialog root is active (a dialog waits for its answer).
    bool IsDialogOpen() const;

    // The child `name` below parent: directly (when incInactive or active in the hierarchy), else
    // depth first through the children in order. Null for an empty name or an absent parent.
    static Engine::Transform* FindRecursive(const Engine::Transform* parent, const std::string& name, bool incInactive);

    void RemapReferences(const Engine::CloneMap& map) override;

protected:
    void OnCreate() override;
    void Start() override;
    void OnDestroy() override;

private:
    Engine::Routine SplashWait();
    Engine::Transform* DialogChild(const std::string& name) const;
    void CloseDialogAndShowProgress();
    // Keys on a dialog: its first shown button is selected (Enter presses it, arrows move on),
    // and every button passes Escape to AnswerCancel.
    void SelectFirstButton();
    // The steps both dialogs share: keep the callbacks, show the root (hiding the bar and tip
    // when asked), set message and title. False when there is no dialog root.
    bool OpenDialog(const CSLib::Utility::Action<>& first, const CSLib::Utility::Action<>& second,
                    const std::string& msg, const std::string& title, bool hideProgressBar);

    CSLib::Utility::Action<> m_cancelCB;
    CSLib::Utility::Action<> m_OKCB;
};
