/*
 * Matches the names of a list's children against fixed prefixes and hands the objects found to the
 * list. WireChildren first resets the templates and the viewport, then walks the children once,
 * with the first matching prefix deciding each child's role. For the content, viewport and
 * scrollbar a later match replaces an earlier one, while templates add up.
 */
#include "udlib/ui/CLoopScrollRectWiring.h"

#include <algorithm>
#include <cctype>

#include "engine/core/SceneObject.h"
#include "engine/ui/StandardScrollbar.h"
#include "udlib/ui/CLoopScrollRect.h"

namespace UDLib::UI {

using Engine::SceneObject;
using Engine::UI::UiRect;

namespace {

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // std::equal reads as many characters from `text` as the prefix has, so a shorter text must be
    // ruled out first.
    if (text.size() < prefix.size()) {
        return false;
    }
    return std::equal(prefix.begin(), prefix.end(), text.begin(), [](char left, char right) {
        // std::tolower is undefined for negative values other than EOF, hence the casts.
        return std::tolower(static_cast<unsigned char>(left)) == std::tolower(static_cast<unsigned char>(right));
    });
}

UiRect* RectOf(SceneObject& object)
{
    return dynamic_cast<UiRect*>(&object.GetTransform());
}

}  // namespace

std::string CLoopScrollRectWiring::WithoutUnderscores(std::string_view name)
{
    std::string result;
    result.reserve(name.size());
    for (char c : name) {
        if (c != '_') {
            result += c;
        }
    }
    return result;
}

void CLoopScrollRectWiring::WireChildren(CLoopScrollRect& list, bool verticalList)
{
    // Without this, wiring the same list again would add its templates twice.
    list.itemTemplates.clear();
    // The list's own rect serves as the viewport unless a ViewPort child replaces it below.
    list.SetViewport(dynamic_cast<UiRect*>(&list.GetTransform()));
    for (SceneObject* child : list.Owner().Children()) {
        const std::string bare = WithoutUnderscores(child->Name());
        if (StartsWith(bare, "Template")) {
            list.itemTemplates.emplace_back(child);
            child->SetActive(false);
        } else if (StartsWith(bare, "Content")) {
            // RectOf gives null for a child whose transform is no UiRect, and that null is passed
            // on.
            list.SetContent(RectOf(*child));
        } else if (StartsWithIgnoringCase(child->Name(), "ViewPort")) {
            list.SetViewport(RectOf(*child));
            for (SceneObject* inner : child->Children()) {
                if (StartsWith(WithoutUnderscores(inner->Name()), "Content")) {
                    list.SetContent(RectOf(*inner));
                }
            }
        } else if (StartsWith(bare, "Scb")) {
            auto* bar = child->GetComponent<Engine::UI::StandardScrollbar>();
            if (verticalList) {
                list.SetVerticalScrollbar(bar);
                list.SetVerticalScrollbarVisibility(Engine::UI::ScrollbarVisibility::AutoHide);
            } else {
                list.SetHorizontalScrollbar(bar);
                list.SetHorizontalScrollbarVisibility(Engine::UI::ScrollbarVisibility::AutoHide);
            }
        }
    }
    // The first template in sibling order becomes the default; with none found, itemTemplate keeps
    // its value.
    if (!list.itemTemplates.empty()) {
        list.itemTemplate = list.itemTemplates.front();
    }
}

}  // namespace UDLib::UI
