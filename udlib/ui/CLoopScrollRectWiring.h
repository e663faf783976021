#pragma once

#include <string>
#include <string_view>

namespace Engine {
class SceneObject;
}

namespace UDLib::UI {

class CLoopScrollRect;

// The creation step the vertical and horizontal lists share: they wire themselves from the names
// of their object's children (templates, content, viewport, scrollbar) instead of editor
// references.
//
//   Template_A, Template_B, ViewPort (holding Content) and Scb  ->  two templates, the viewport,
//   the content and an auto-hiding scrollbar on the list's axis.
class CLoopScrollRectWiring {
public:
    CLoopScrollRectWiring() = delete;

    // Examines the direct children of the list's object in sibling order; `verticalList` picks
    // the axis the scrollbar serves.
    static void WireChildren(CLoopScrollRect& list, bool verticalList);
    // The name with every "_" removed.
    static std::string WithoutUnderscores(std::string_view name);
};

}  // namespace UDLib::UI
