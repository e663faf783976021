/*
 * Takes a snapshot of the loading screen in which tip, bar and dialog are filled independently and
 * stay empty while hidden. Texts are copied out, but each button entry keeps a raw pointer to the
 * live control, so a view must not be used after those controls are gone.
 */
#include "player/LoadingScreenView.h"

#include <array>

#include "cslib/utility/Utf8.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"
#include "launcher/boot/LoadingUI.h"

namespace PelagoPlayer {

using Engine::UI::UiButton;
using Engine::UI::UiText;

namespace {

// A reference without a target counts as hidden, so a true result also means that Get() is not
// null; the progress bar read relies on this.
template <typename T>
bool Shows(const Engine::ObjectRef<T>& ref)
{
    const T* target = ref.Get();
    return target != nullptr && target->Owner().ActiveInHierarchy();
}

// What a person reads on the text: rich-text markup (<size=26>, <color=#FF0000>) is not shown.
std::string Visible(const UiText* text)
{
    return text != nullptr ? CSLib::Utility::Utf8::Encode(text->VisibleText()) : std::string();
}

std::string TextOf(const Engine::ObjectRef<UiText>& ref)
{
    return Visible(ref.Get());
}

std::string TextOf(const Engine::Transform* transform)
{
    return Visible(transform != nullptr ? transform->Owner().GetComponent<UiText>() : nullptr);
}

}  // namespace

LoadingScreenView LoadingScreenView::Read(const LoadingUI& screen)
{
    LoadingScreenView view;
    if (Shows(screen.uiTip)) {
        view.tip = TextOf(screen.uiTip);
    }
    if (Shows(screen.uiProgressBar)) {
        view.progress = screen.uiProgressBar.Get()->FillAmount();
    }
    const Engine::Transform* root = screen.comfirmDialog.Get();
    // Even with no dialog to report, the tip and progress read so far are returned.
    if (root == nullptr || !screen.IsDialogOpen() || !root->Owner().ActiveInHierarchy()) {
        return view;
    }

    Dialog dialog;
    dialog.title = TextOf(screen.titleMsg);
    dialog.message = TextOf(screen.confirmMsg);
    // This order carries over to dialog.buttons and so to the numbers DialogAnswer::Match accepts:
    // with btnOK hidden, btnCancel becomes number 1.
    const std::array<std::pair<const char*, std::string>, 3> buttons{{
        {"btnOK", TextOf(screen.btnOKMsg)},
        {"btnCancel", TextOf(screen.btnCancelMsg)},
        {"btnDownload1", TextOf(LoadingUI::FindRecursive(root, "txtDownload1", true))},
    }};
    for (const auto& [name, label] : buttons) {
        const Engine::Transform* found = LoadingUI::FindRecursive(root, name, true);
        if (found == nullptr || !found->Owner().ActiveInHierarchy()) {
            continue;
        }
        // An entry is made only for an object with a UiButton, so its button pointer is not null
        // when read.
        if (UiButton* control = found->Owner().GetComponent<UiButton>()) {
            dialog.buttons.push_back(Button{name, label, control});
        }
    }
    view.dialog = std::move(dialog);
    return view;
}

}  // namespace PelagoPlayer
