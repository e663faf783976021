#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "engine/ui/UiVertex.h"

namespace Engine::UI {

// The mesh a graphic builds and its mesh effects modify: a vertex list and triangles (three
// vertex indices each, counter-clockwise seen from the front).
//
//   std::uint32_t first = mesh.AddVertex({glm::vec3(0, 0, 0), color, glm::vec2(0, 0)});
//   mesh.AddQuad(first, first + 1, first + 2, first + 3);   // after adding the other three
//
// A triangle naming a vertex that does not exist is refused with a warning (answer false), so a
// mesh never refers past its vertices.
class MeshBuilder {
public:
    std::size_t VertexCount() const { return m_vertices.size(); }
    std::size_t TriangleCount() const { return m_indices.size() / 3; }

    // Index of the new vertex.
    std::uint32_t AddVertex(const UiVertex& vertex);
    bool AddTriangle(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Two triangles (a, b, c) and (c, d, a).
    bool AddQuad(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    // Four vertices and their two triangles.
    void AddQuad(const UiVertex& v0, const UiVertex& v1, const UiVertex& v2, const UiVertex& v3);

    // The vertex at an index; an index past the end answers a default vertex with a warning.
    UiVertex GetVertex(std::size_t index) const;
    bool SetVertex(std::size_t index, const UiVertex& vertex);

    std::span<UiVertex> Vertices() { return m_vertices; }
    std::span<const UiVertex> Vertices() const { return m_vertices; }
    std::span<const std::uint32_t> Indices() const { return m_indices; }

    void Clear();

    friend bool operator==(const MeshBuilder&, const MeshBuilder&) = default;

private:
    std::vector<UiVertex> m_vertices;
    std::vector<std::uint32_t> m_indices;
};

}  // namespace Engine::UI
