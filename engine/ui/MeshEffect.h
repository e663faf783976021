#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/MeshBuilder.h"

namespace Engine::UI {

class Graphic;

// A behaviour beside a graphic that changes the graphic's mesh each time it is built (vertical
// text, underlines). Effects run in component order, only while active and enabled; enabling or
// disabling one rebuilds the graphic's mesh.
//
//   class Underline : public Engine::Cloneable<Underline, Engine::UI::MeshEffect> {
//       void ModifyMesh(Engine::UI::MeshBuilder& mesh) override { mesh.Clear(); ... }
//   };
class MeshEffect : public Behaviour {
public:
    virtual void ModifyMesh(MeshBuilder& mesh) = 0;

    // The graphic on the same object; null without one.
    Graphic* TargetGraphic() const;
    // Asks the graphic to build its mesh again (after the effect's settings changed).
    void MarkGraphicDirty() const;

protected:
    MeshEffect() = default;
    MeshEffect(const MeshEffect&) = default;

    void OnEnable() override { MarkGraphicDirty(); }
    void OnDisable() override { MarkGraphicDirty(); }
};

}  // namespace Engine::UI
