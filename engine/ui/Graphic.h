#pragma once

#include <memory>

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/ui/CanvasElement.h"
#include "engine/ui/LayoutItem.h"
#include "engine/ui/MeshBuilder.h"
#include "engine/ui/UiRaycaster.h"
#include "engine/ui/UiRect.h"

namespace Engine {
class Material;
}

namespace Engine::UI {

class Canvas;
class CanvasRenderer;

// Something visible on a canvas, on a UI rectangle: a colour, a material, whether the pointer can
// hit it, and the mesh it builds for its rectangle. State changes mark it dirty, and the canvas
// rebuild builds the mesh again (once per frame at most): the graphic fills a MeshBuilder, every
// active mesh effect on its object modifies it, and the result goes to its CanvasRenderer.
//
//   image.SetColor(glm::vec4(1, 0, 0, 1));   // the mesh is rebuilt at this frame's canvas stage
//   Engine::UI::Canvas::ForceUpdateCanvases();   // ... or now
class Graphic : public Behaviour,
                public CanvasElement,
                public UiRaycastTarget,
                public UiRectListener,
                public LayoutItem {
public:
    ~Graphic() override;

    const glm::vec4& Color() const { return m_color; }
    void SetColor(const glm::vec4& color);
    // The material set on the graphic, or the shared default UI material when none is set.
    std::shared_ptr<Material> GetMaterial() const;
    void SetMaterial(std::shared_ptr<Material> material);
    static const std::shared_ptr<Material>& DefaultMaterial();
    bool RaycastTarget() const { return m_raycastTarget; }
    void SetRaycastTarget(bool target) { m_raycastTarget = target; }

    // The renderer on the same object; added when it is missing.
    CanvasRenderer& GetCanvasRenderer();
    // The nearest canvas on the object or its ancestors; null outside a canvas.
    Canvas* GetCanvas() const;
    // The rectangle (x, y, width, height) of its UI rectangle in local space; zero size on a
    // plain transform.
    glm::vec4 LocalRect() const;
    // The same for any transform: a UI rectangle's rectangle, zero for a plain transform.
    static glm::vec4 LocalRectOf(const Transform& transform);

    void SetAllDirty();
    void SetVerticesDirty();
    void SetMaterialDirty();
    // Tells the layout of its rectangle that its preferred sizes changed.
    void SetLayoutDirty();
    bool VerticesDirty() const { return m_verticesDirty; }
    bool MaterialDirty() const { return m_materialDirty; }
    // Times the mesh was built (for tests and tools).
    std::size_t MeshBuildCount() const { return m_meshBuilds; }

    void Rebuild(CanvasRebuildStage stage) override;
    bool IsElementAlive() const override;
    const Transform* ElementTransform() const override;

    bool AcceptsRaycast() const override;
    const Transform& RaycastRect() const override;
    glm::vec4 RaycastLocalRect() const override { return LocalRect(); }
    const Camera* RaycastCamera() const override;
    int RaycastSortOrder() const override;

    // A new size or place of the rectangle needs a new mesh.
    void OnRectDimensionsChanged() override { SetVerticesDirty(); }

protected:
    Graphic() = default;
    Graphic(const Graphic& other);

    // Fills the mesh for the current state; the base is one quad over the rectangle in the
    // graphic's colour, UVs 0..1.
    virtual void PopulateMesh(MeshBuilder& mesh) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    void RebuildMesh();

    glm::vec4 m_color{1.0f};
    std::shared_ptr<Material> m_material;
    bool m_raycastTarget = true;
    bool m_verticesDirty = true;
    bool m_materialDirty = true;
    std::size_t m_meshBuilds = 0;
    MeshBuilder m_scratch;
};

}  // namespace Engine::UI
