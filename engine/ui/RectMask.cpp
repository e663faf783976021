/*
 * Computes the world-space clip box for a mask and hands it to the renderers of the graphics
 * below. OnEnable and LateUpdate queue the mask with the rebuild registry, and its pre-render
 * Rebuild runs UpdateClip, which intersects the mask's box with those of enabled ancestor masks,
 * stores the result in m_clipRect and walks the subtree. IsCulled answers from that stored box, so
 * it reflects the latest update, while OnDisable drops the box and clears the renderers.
 */
#include "engine/ui/RectMask.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/Graphic.h"

namespace Engine::UI {

namespace {

// The bounding world rectangle of a local rectangle's four corners.
glm::vec4 WorldBox(const Transform& transform, const glm::vec4& local)
{
    // All four corners are transformed because under rotation any of them can become the lowest or
    // highest; two opposite corners would give too small a box. A unit square turned by 45 degrees
    // yields a box about 1.41 wide.
    const glm::mat4 toWorld = transform.LocalToWorldMatrix();
    const glm::vec2 corners[4] = {{local.x, local.y},
                                  {local.x, local.y + local.w},
                                  {local.x + local.z, local.y + local.w},
                                  {local.x + local.z, local.y}};
    glm::vec2 low(toWorld * glm::vec4(corners[0], 0.0f, 1.0f));
    glm::vec2 high = low;
    for (int i = 1; i < 4; ++i) {
        const glm::vec2 world(toWorld * glm::vec4(corners[i], 0.0f, 1.0f));
        low = glm::min(low, world);
        high = glm::max(high, world);
    }
    return {low.x, low.y, high.x, high.y};
}

glm::vec4 Overlap(const glm::vec4& a, const glm::vec4& b)
{
    // Boxes here hold minimum and maximum corners, not sizes. On x, spans 0..10 and 5..20 give
    // 5..10, while 0..10 and 20..30 give 20..10, which the lines below turn into 20..20.
    glm::vec4 result(std::max(a.x, b.x), std::max(a.y, b.y), std::min(a.z, b.z), std::min(a.w, b.w));
    // An empty overlap stays empty (zero size), never inverted.
    result.z = std::max(result.z, result.x);
    result.w = std::max(result.w, result.y);
    return result;
}

// Touching edges count as inside, so a graphic exactly at the mask's edge is kept.
bool Outside(const glm::vec4& box, const glm::vec4& clip)
{
    return box.z < clip.x || box.x > clip.z || box.w < clip.y || box.y > clip.w;
}

}  // namespace

glm::vec4 RectMask::WorldRect() const
{
    return WorldBox(GetTransform(), Graphic::LocalRectOf(GetTransform()));
}

glm::vec4 RectMask::WorldRectOf(const Graphic& graphic)
{
    return WorldBox(graphic.GetTransform(), graphic.LocalRect());
}

bool RectMask::IsCulled(const Graphic& graphic) const
{
    return m_clipRect.has_value() && Outside(WorldRectOf(graphic), *m_clipRect);
}

void RectMask::UpdateClip()
{
    // Returning here leaves any earlier m_clipRect as it was; OnDisable is what empties it.
    if (!IsAttached() || !IsActiveAndEnabled()) {
        return;
    }
    glm::vec4 clip = WorldRect();
    // Each outer mask's rectangle is measured afresh instead of reading its stored clip, so the
    // result does not depend on which mask is rebuilt first.
    for (const SceneObject* at = Owner().Parent(); at != nullptr; at = at->Parent()) {
        if (const RectMask* outer = at->GetComponent<RectMask>(); outer != nullptr && outer->IsActiveAndEnabled()) {
            clip = Overlap(clip, outer->WorldRect());
        }
    }
    m_clipRect = clip;
    ClipSubtree(Owner(), false);
}

void RectMask::ClipSubtree(SceneObject& object, bool clear)
{
    for (SceneObject* child : object.Children()) {
        const RectMask* inner = child->GetComponent<RectMask>();
        // Clearing does go through enabled inner masks; their graphics get a clip again when those
        // masks next run UpdateClip.
        if (!clear && inner != nullptr && inner->IsActiveAndEnabled()) {
            continue;  // an enabled inner mask clips its own subtree
        }
        if (Graphic* graphic = child->GetComponent<Graphic>()) {
            CanvasRenderer& renderer = graphic->GetCanvasRenderer();
            if (clear) {
                renderer.ClearClip();
            } else {
                // m_clipRect must hold a value on this path. Clearing does not read it, so
                // OnDisable may reset it first.
                renderer.SetClip(*m_clipRect, Outside(WorldRectOf(*graphic), *m_clipRect));
            }
        }
        ClipSubtree(*child, clear);
    }
}

void RectMask::Rebuild(CanvasRebuildStage stage)
{
    if (stage == CanvasRebuildStage::PreRender) {
        UpdateClip();
    }
}

const Transform* RectMask::ElementTransform() const
{
    return IsAttached() ? &GetTransform() : nullptr;
}

void RectMask::OnEnable()
{
    CanvasRebuildRegistry::RegisterForGraphicRebuild(*this);
}

void RectMask::OnDisable()
{
    CanvasRebuildRegistry::Unregister(*this);
    m_clipRect.reset();
    ClipSubtree(Owner(), true);
}

void RectMask::LateUpdate()
{
    CanvasRebuildRegistry::RegisterForGraphicRebuild(*this);
}

}  // namespace Engine::UI
