#pragma once

#include "engine/ui/ScrollMechanics.h"

namespace UDLib::UI {

// When a scroll view of the library shows its scrollbar: Permanent 0, AutoHide 1 (only while the
// content needs scrolling on its axis), AutoHideAndExpandViewport 2 (also shrinks the viewport to
// make room for it). The engine's own enumeration, shared with its standard scroll view.
//
//   scrollRect.SetVerticalScrollbarVisibility(UDLib::UI::ScrollbarVisibility::AutoHide);
using ScrollbarVisibility = Engine::UI::ScrollbarVisibility;

}  // namespace UDLib::UI
