#pragma once

#include <optional>
#include <string>
#include <vector>

class LoadingUI;
namespace Engine::UI {
class UiButton;
}

namespace PelagoPlayer {

// What the loading screen shows a person right now, read from the live screen each frame so that
// the terminal can present it without the screen knowing about the terminal.
//
//   LoadingScreenView view = LoadingScreenView::Read(*LoadingUI::Instance());
//   if (view.dialog) { ask(view.dialog->buttons); }
struct LoadingScreenView {
    struct Button {
        std::string name;   // "btnOK", "btnCancel", "btnDownload1"
        std::string label;  // the text on it
        Engine::UI::UiButton* button = nullptr;
    };
    struct Dialog {
        std::string title;
        std::string message;
        std::vector<Button> buttons;  // the visible ones, in the order btnOK, btnCancel, btnDownload1
    };

    std::optional<std::string> tip;  // while the tip line shows
    std::optional<float> progress;   // the bar's fill amount (0..1) while the bar shows
    std::optional<Dialog> dialog;    // while the dialog is open

    static LoadingScreenView Read(const LoadingUI& screen);
};

}  // namespace PelagoPlayer
