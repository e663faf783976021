#pragma once

#include "engine/ui/ScrollMechanics.h"

namespace UDLib::UI {

// What the library's scroll views do where their content meets the viewport's edges:
// Unrestricted 0, Elastic 1 (pulled past an edge it springs back), Clamped 2. It is the engine's
// own enumeration, so the settings pass straight into the shared movement physics.
//
//   scrollRect.SetMovementType(UDLib::UI::MovementType::Clamped);
using MovementType = Engine::UI::MovementType;

}  // namespace UDLib::UI
