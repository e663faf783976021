/*
 * Turns a typed answer into an index into the button list through three passes of falling
 * priority: exact label, name in any case, then position. Within a pass the first match in list
 * order wins.
 */
#include "player/DialogAnswer.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace PelagoPlayer {

namespace {

std::string_view Trim(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts keep bytes above 127, as in UTF-8 text, from reaching tolower as
               // negative values, which is undefined.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

std::optional<std::size_t> DialogAnswer::Match(const std::vector<LoadingScreenView::Button>& buttons,
                                               std::string_view answer)
{
    const std::string_view wanted = Trim(answer);
    // Without this exit a blank answer would match a button whose label is empty.
    if (wanted.empty()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (Trim(buttons[i].label) == wanted) {
            return i;
        }
    }
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (EqualsIgnoringAsciiCase(buttons[i].name, wanted)) {
            return i;
        }
    }
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), number);
    // The number must use up the whole answer, so "2x" fails; with three buttons "2" gives index
    // 1, while "0" and "4" give nothing.
    if (error == std::errc() && end == wanted.data() + wanted.size() && number >= 1 && number <= buttons.size()) {
        return number - 1;
    }
    return std::nullopt;
}

}  // namespace PelagoPlayer
