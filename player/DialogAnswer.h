#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "player/LoadingScreenView.h"

namespace PelagoPlayer {

// Which visible button an answer names: its label text ("重试"), its name ("btnOK", any case), or
// its number as listed (1 is the first). Surrounding blanks do not count. Labels are tried first,
// so a button labelled "2" is chosen by "2" even when another button is listed second.
//
//   std::optional<std::size_t> chosen = DialogAnswer::Match(view.dialog->buttons, "重试");
class DialogAnswer {
public:
    DialogAnswer() = delete;

    static std::optional<std::size_t> Match(const std::vector<LoadingScreenView::Button>& buttons,
                                            std::string_view answer);
};

}  // namespace PelagoPlayer
