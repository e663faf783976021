/*
 * Turns a UI element's rectangle, colour and material into a mesh and material on the
 * CanvasRenderer beside it. Setters only raise a dirty flag and register with
 * CanvasRebuildRegistry; the work happens when the registry calls Rebuild in the GraphicRebuild
 * stage. Enabling marks everything dirty, while disabling leaves the queues and empties the
 * renderer's mesh. Raycast queries are answered from the same object's transform and the canvases
 * above it.
 */
#include "engine/ui/Graphic.h"

#include <exception>

#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/MeshEffect.h"
#include "engine/world/Camera.h"
#include "engine/world/Material.h"

namespace Engine::UI {

// The copy shares the material object with the original. Dirty flags, the scratch mesh and the
// build count are not carried over.
Graphic::Graphic(const Graphic& other)
    : Behaviour(other),
      CanvasElement(other),
      UiRaycastTarget(other),
      UiRectListener(other),
      LayoutItem(other),
      m_color(other.m_color),
      m_material(other.m_material),
      m_raycastTarget(other.m_raycastTarget)
{
}

Graphic::~Graphic() = default;

void Graphic::SetColor(const glm::vec4& color)
{
    if (color == m_color) {
        return;
    }
    m_color = color;
    // The colour is stored in each vertex, so a new colour needs a new mesh but leaves the
    // material alone.
    SetVerticesDirty();
}

std::shared_ptr<Material> Graphic::GetMaterial() const
{
    return m_material ? m_material : DefaultMaterial();
}

void Graphic::SetMaterial(std::shared_ptr<Material> material)
{
    if (material == m_material) {
        return;
    }
    m_material = std::move(material);
    SetMaterialDirty();
}

// Created on first use and shared by the graphics that have no material of their own, so a change
// to it shows on them all.
const std::shared_ptr<Material>& Graphic::DefaultMaterial()
{
    static const std::shared_ptr<Material> material = std::make_shared<Material>("UI/Default", "Default UI Material");
    return material;
}

CanvasRenderer& Graphic::GetCanvasRenderer()
{
    if (CanvasRenderer* renderer = GetComponent<CanvasRenderer>()) {
        return *renderer;
    }
    return Owner().AddComponent<CanvasRenderer>();
}

Canvas* Graphic::GetCanvas() const
{
    return IsAttached() ? Canvas::Find(Owner()) : nullptr;
}

void Graphic::SetAllDirty()
{
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

// The flag is raised even while the graphic is inactive, but registration waits for OnEnable,
// which marks everything dirty again.
void Graphic::SetVerticesDirty()
{
    m_verticesDirty = true;
    if (IsAttached() && IsActiveAndEnabled()) {
        CanvasRebuildRegistry::RegisterForGraphicRebuild(*this);
    }
}

void Graphic::SetMaterialDirty()
{
    m_materialDirty = true;
    if (IsAttached() && IsActiveAndEnabled()) {
        CanvasRebuildRegistry::RegisterForGraphicRebuild(*this);
    }
}

void Graphic::Rebuild(CanvasRebuildStage stage)
{
    if (stage != CanvasRebuildStage::GraphicRebuild || !IsActiveAndEnabled()) {
        return;
    }
    CanvasRenderer& renderer = GetCanvasRenderer();
    if (m_verticesDirty) {
        RebuildMesh();
        renderer.SetMesh(m_scratch);
        // Lowered only after the mesh is handed over: if PopulateMesh throws, the flag stays up
        // and the next rebuild of this graphic tries again.
        m_verticesDirty = false;
    }
    if (m_materialDirty) {
        renderer.SetMaterial(GetMaterial());
        m_materialDirty = false;
    }
}

void Graphic::RebuildMesh()
{
    m_scratch.Clear();
    PopulateMesh(m_scratch);
    ++m_meshBuilds;
    // Effects run one after another on the same mesh, each seeing what the one before it left.
    for (MeshEffect* effect : Owner().GetComponents<MeshEffect>()) {
        if (!effect->IsActiveAndEnabled()) {
            continue;
        }
        // A failing effect does not stop the later ones, and whatever it had already changed stays
        // in the mesh.
        try {
            effect->ModifyMesh(m_scratch);
        } catch (const std::exception& error) {
            ConsoleLog::Error("A mesh effect on {0} failed: {1}", Owner().Name(), error.what());
        }
    }
}

// The rectangle comes as x, y, width, height: (-50, -20, 100, 40) gives left -50, bottom -20,
// right 50 and top 20. Corners go clockwise from the bottom left, with texture coordinates from 0
// to 1.
void Graphic::PopulateMesh(MeshBuilder& mesh) const
{
    const glm::vec4 rect = LocalRect();
    const float left = rect.x;
    const float bottom = rect.y;
    const float right = rect.x + rect.z;
    const float top = rect.y + rect.w;
    mesh.AddQuad(UiVertex{glm::vec3(left, bottom, 0.0f), m_color, glm::vec2(0.0f, 0.0f)},
                 UiVertex{glm::vec3(left, top, 0.0f), m_color, glm::vec2(0.0f, 1.0f)},
                 UiVertex{glm::vec3(right, top, 0.0f), m_color, glm::vec2(1.0f, 1.0f)},
                 UiVertex{glm::vec3(right, bottom, 0.0f), m_color, glm::vec2(1.0f, 0.0f)});
}

glm::vec4 Graphic::LocalRect() const
{
    return IsAttached() ? LocalRectOf(GetTransform()) : glm::vec4(0.0f);
}

glm::vec4 Graphic::LocalRectOf(const Transform& transform)
{
    // A transform that is not a UiRect yields an all-zero rectangle, so the default mesh becomes a
    // quad without area.
    const auto* rect = dynamic_cast<const UiRect*>(&transform);
    return rect != nullptr && rect->IsAttached() ? rect->Rect() : glm::vec4(0.0f);
}

// Unlike the vertex and material versions this does not ask whether the graphic is active, because
// OnDisable relies on it to have the layout redone.
void Graphic::SetLayoutDirty()
{
    if (!IsAttached()) {
        return;
    }
    if (auto* rect = dynamic_cast<UiRect*>(&GetTransform())) {
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
    }
}

bool Graphic::IsElementAlive() const
{
    return !IsDestroyed() && IsAttached();
}

const Transform* Graphic::ElementTransform() const
{
    // Null while detached, which the registry's depth count treats as a root.
    return IsAttached() ? &GetTransform() : nullptr;
}

bool Graphic::AcceptsRaycast() const
{
    return m_raycastTarget && IsAttached() && IsActiveAndEnabled();
}

const Transform& Graphic::RaycastRect() const
{
    return GetTransform();
}

const Camera* Graphic::RaycastCamera() const
{
    const Canvas* canvas = GetCanvas();
    // The camera is read from the outermost canvas, so one set on a nested canvas has no effect
    // here.
    return canvas != nullptr ? canvas->RootCanvas().RenderCamera() : nullptr;
}

int Graphic::RaycastSortOrder() const
{
    const Canvas* canvas = GetCanvas();
    return canvas != nullptr ? canvas->SortOrder() : 0;
}

void Graphic::OnEnable()
{
    // Called for its side effect: it adds the renderer if the object has none yet.
    GetCanvasRenderer();
    SetAllDirty();
}

void Graphic::OnDisable()
{
    // Leaves both the queues and any running pass, so no rebuild refills the mesh cleared below.
    CanvasRebuildRegistry::Unregister(*this);
    if (CanvasRenderer* renderer = GetComponent<CanvasRenderer>()) {
        renderer->Clear();
    }
    // Built afresh when it is enabled again.
    m_verticesDirty = true;
    SetLayoutDirty();
}

}  // namespace Engine::UI
