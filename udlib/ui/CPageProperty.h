#pragma once

#include "engine/core/Behaviour.h"

namespace UDLib::UI {

// The page index an item of a paged list (CPageVerticalLoopScrollRect) shows; the list finds the
// selected page through it.
//
//   int page = item.GetComponent<UDLib::UI::CPageProperty>()->pageIndex;
class CPageProperty : public Engine::Cloneable<CPageProperty, Engine::Behaviour> {
public:
    int pageIndex = -1;
};

}  // namespace UDLib::UI
