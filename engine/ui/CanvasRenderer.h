#pragma once

#include <memory>
#include <optional>

#include <glm/glm.hpp>

#include "engine/core/Component.h"
#include "engine/ui/MeshBuilder.h"

namespace Engine {
class Material;
}

namespace Engine::UI {

// What a graphic hands over for drawing: its built mesh and material, an alpha that multiplies
// the whole graphic (a bullet lit at 1, dark at 0), and the clip a rectangle mask puts on it.
// Every graphic has one on its object (added with the graphic).
//
//   bullet.GetComponent<Engine::UI::CanvasRenderer>()->SetAlpha(0.0f);
class CanvasRenderer : public Cloneable<CanvasRenderer> {
public:
    // 0..1; a value outside is clamped, one that is not a number refused with a warning.
    float Alpha() const { return m_alpha; }
    void SetAlpha(float alpha);

    const MeshBuilder& Mesh() const { return m_mesh; }
    void SetMesh(const MeshBuilder& mesh) { m_mesh = mesh; }
    const std::shared_ptr<Material>& GetMaterial() const { return m_material; }
    void SetMaterial(std::shared_ptr<Material> material) { m_material = std::move(material); }

    // The clip rectangle in world space (x min, y min, x max, y max); absent without a mask.
    const std::optional<glm::vec4>& ClipRect() const { return m_clipRect; }
    // True when the graphic lies wholly outside its clip rectangle and is not drawn.
    bool Culled() const { return m_culled; }
    void SetClip(const glm::vec4& clipRect, bool culled);
    void ClearClip();

    // Drops the mesh (a disabled graphic draws nothing).
    void Clear() { m_mesh.Clear(); }

private:
    float m_alpha = 1.0f;
    MeshBuilder m_mesh;
    std::shared_ptr<Material> m_material;
    std::optional<glm::vec4> m_clipRect;
    bool m_culled = false;
};

}  // namespace Engine::UI
