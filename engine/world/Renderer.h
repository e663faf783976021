#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/world/Bounds.h"
#include "engine/world/Material.h"

namespace Engine {

// Something drawn with materials, one per slot. Two ways to reach them:
// - the shared materials are the pointers as set: changing one changes every renderer that holds
//   the same material;
// - GetMaterial()/GetMaterials() give this renderer its own copy of each shared slot on first
//   access (the slot then holds the copy), so changes through them touch this renderer only.
//
//   renderer.SetSharedMaterial(clip);               // all particles of this kind
//   renderer.GetMaterial()->SetFloat("_UseClipRect", 1.0f);   // this one only
//
// A copy of the renderer (instantiation) shares the slots as they are; an own copy made for the
// original counts as shared for the new renderer, which makes its own copy when asked.
// Enabled renderers of active objects are what cameras draw; their world bounds decide culling.
class Renderer : public Cloneable<Renderer, Behaviour> {
public:
    Renderer() = default;
    Renderer(const Renderer& other);
    ~Renderer() override;

    // The first slot; null when there are no slots (or the slot is empty).
    std::shared_ptr<Material> SharedMaterial() const;
    // Sets the first slot (making one if there are none).
    void SetSharedMaterial(std::shared_ptr<Material> material);
    std::vector<std::shared_ptr<Material>> SharedMaterials() const { return m_materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    std::size_t MaterialCount() const { return m_materials.size(); }

    // The first slot as this renderer's own copy (made now if the slot is still shared).
    std::shared_ptr<Material> GetMaterial();
    std::vector<std::shared_ptr<Material>> GetMaterials();
    // True when the slot holds a copy made for this renderer.
    bool IsOwnMaterial(std::size_t slot) const { return slot < m_own.size() && m_own[slot]; }

    // The drawn extent in the object's local space (default: a unit cube around the origin).
    const Bounds& LocalBounds() const { return m_localBounds; }
    void SetLocalBounds(const Bounds& bounds) { m_localBounds = bounds; }
    Bounds WorldBounds() const;

    // Enabled renderers of active objects, in the order they became enabled (for cameras).
    static const std::vector<Renderer*>& EnabledRenderers();

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    std::shared_ptr<Material> OwnCopy(std::size_t slot);

    std::vector<std::shared_ptr<Material>> m_materials;
    std::vector<bool> m_own;
    Bounds m_localBounds{glm::vec3(0.0f), glm::vec3(1.0f)};
};

}  // namespace Engine
