/*
 * Finds the graphic beside an effect and dirties its vertices; without an attached object or
 * graphic, nothing happens.
 */
#include "engine/ui/MeshEffect.h"

#include "engine/ui/Graphic.h"

namespace Engine::UI {

Graphic* MeshEffect::TargetGraphic() const
{
    return IsAttached() ? GetComponent<Graphic>() : nullptr;
}

void MeshEffect::MarkGraphicDirty() const
{
    if (Graphic* graphic = TargetGraphic()) {
        graphic->SetVerticesDirty();
    }
}

}  // namespace Engine::UI
