#pragma once

#include "engine/core/Component.h"
#include "udlib/ui/CVerticalLoopScrollRect.h"

namespace UDLib::UI {

// A vertical recycling list that never resizes its scrollbar handles: the scrollbars only take
// the normalized positions, and each handle keeps the size configured on its scrollbar.
//
//   auto& list = listObject.AddComponent<UDLib::UI::CLoopVerticalScrollZeroSizeBar>();
class CLoopVerticalScrollZeroSizeBar
    : public Engine::Cloneable<CLoopVerticalScrollZeroSizeBar, CVerticalLoopScrollRect> {
protected:
    void UpdateScrollbars(const glm::vec2& offset) override;
};

}  // namespace UDLib::UI
