/*
 * Collects vertices and triangle indices for a UI mesh. Index-based calls check their arguments
 * against the current vertex count before changing anything, so a refused call leaves the mesh as
 * it was. Indices are appended in threes, which keeps the triangle count whole.
 */
#include "engine/ui/MeshBuilder.h"

#include "engine/core/ConsoleLog.h"

namespace Engine::UI {

std::uint32_t MeshBuilder::AddVertex(const UiVertex& vertex)
{
    m_vertices.push_back(vertex);
    return static_cast<std::uint32_t>(m_vertices.size() - 1);
}

bool MeshBuilder::AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    const std::size_t count = m_vertices.size();
    if (a >= count || b >= count || c >= count) {
        ConsoleLog::Warning("MeshBuilder: triangle ({0}, {1}, {2}) refused, the mesh has {3} vertices", a, b, c, count);
        return false;
    }
    m_indices.insert(m_indices.end(), {a, b, c});
    return true;
}

bool MeshBuilder::AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d)
{
    const std::size_t count = m_vertices.size();
    // All four corners are checked together, so a bad one cannot leave half a quad behind.
    if (a >= count || b >= count || c >= count || d >= count) {
        ConsoleLog::Warning("MeshBuilder: quad ({0}, {1}, {2}, {3}) refused, the mesh has {4} vertices", a, b, c, d,
                            count);
        return false;
    }
    m_indices.insert(m_indices.end(), {a, b, c, c, d, a});
    return true;
}

void MeshBuilder::AddQuad(const UiVertex& v0, const UiVertex& v1, const UiVertex& v2, const UiVertex& v3)
{
    const std::uint32_t first = AddVertex(v0);
    AddVertex(v1);
    AddVertex(v2);
    AddVertex(v3);
    // No check is needed, as the four vertices were just added. On a mesh that had 4 vertices this
    // appends 4, 5, 6, 6, 7, 4.
    m_indices.insert(m_indices.end(), {first, first + 1, first + 2, first + 2, first + 3, first});
}

UiVertex MeshBuilder::GetVertex(std::size_t index) const
{
    if (index >= m_vertices.size()) {
        ConsoleLog::Warning("MeshBuilder: vertex {0} asked of a mesh with {1} vertices", index, m_vertices.size());
        return {};
    }
    // Returns a copy; to change the mesh, write it back with SetVertex.
    return m_vertices[index];
}

bool MeshBuilder::SetVertex(std::size_t index, const UiVertex& vertex)
{
    if (index >= m_vertices.size()) {
        ConsoleLog::Warning("MeshBuilder: vertex {0} set on a mesh with {1} vertices", index, m_vertices.size());
        return false;
    }
    m_vertices[index] = vertex;
    return true;
}

void MeshBuilder::Clear()
{
    // Both lists must be emptied together, or old indices would point past the vertices.
    m_vertices.clear();
    m_indices.clear();
}

}  // namespace Engine::UI
