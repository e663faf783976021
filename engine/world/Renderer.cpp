/*
 * Manages a renderer's material slots and the process-wide list of enabled renderers. m_materials
 * and m_own run in parallel, so whatever resizes one must resize the other. Setters mark slots as
 * shared, and OwnCopy turns a shared slot into a private one on demand.
 */
#include "engine/world/Renderer.h"

#include <algorithm>

#include "engine/core/Transform.h"

namespace Engine {

namespace {

std::vector<Renderer*>& EnabledList()
{
    // Allocated once and never deleted, so a renderer destroyed during static destruction can
    // still remove itself from the list.
    static std::vector<Renderer*>* renderers = new std::vector<Renderer*>();
    return *renderers;
}

}  // namespace

// Copies the material pointers but clears each ownership flag, because both renderers now point at
// the same objects. The copy does not join the enabled list here; OnEnable does that.
Renderer::Renderer(const Renderer& other)
    : Cloneable(other),
      m_materials(other.m_materials),
      m_own(other.m_materials.size(), false),
      m_localBounds(other.m_localBounds)
{
}

Renderer::~Renderer()
{
    std::erase(EnabledList(), this);
}

std::shared_ptr<Material> Renderer::SharedMaterial() const
{
    return m_materials.empty() ? nullptr : m_materials.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material)
{
    if (m_materials.empty()) {
        m_materials.push_back(std::move(material));
        m_own.push_back(false);
        return;
    }
    m_materials.front() = std::move(material);
    m_own.front() = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials)
{
    m_materials = std::move(materials);
    m_own.assign(m_materials.size(), false);
}

std::shared_ptr<Material> Renderer::GetMaterial()
{
    return m_materials.empty() ? nullptr : OwnCopy(0);
}

std::vector<std::shared_ptr<Material>> Renderer::GetMaterials()
{
    for (std::size_t slot = 0; slot < m_materials.size(); ++slot) {
        OwnCopy(slot);
    }
    return m_materials;
}

std::shared_ptr<Material> Renderer::OwnCopy(std::size_t slot)
{
    // A null slot stays null and unowned, so a material set there later still gets copied on first
    // access.
    if (!m_own[slot] && m_materials[slot] != nullptr) {
        m_materials[slot] = std::make_shared<Material>(*m_materials[slot]);
        m_own[slot] = true;
    }
    return m_materials[slot];
}

Bounds Renderer::WorldBounds() const
{
    return m_localBounds.Transformed(GetTransform().LocalToWorldMatrix());
}

const std::vector<Renderer*>& Renderer::EnabledRenderers()
{
    return EnabledList();
}

void Renderer::OnEnable()
{
    // The search keeps a repeated enable from listing the renderer twice.
    if (std::find(EnabledList().begin(), EnabledList().end(), this) == EnabledList().end()) {
        EnabledList().push_back(this);
    }
}

void Renderer::OnDisable()
{
    std::erase(EnabledList(), this);
}

}  // namespace Engine
