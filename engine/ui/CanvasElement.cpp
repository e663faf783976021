/*
 * Takes a dying element out of the registry, whose raw pointers would otherwise dangle.
 */
#include "engine/ui/CanvasElement.h"

#include "engine/ui/CanvasRebuildRegistry.h"

namespace Engine::UI {

CanvasElement::~CanvasElement()
{
    CanvasRebuildRegistry::Unregister(*this);
}

}  // namespace Engine::UI
