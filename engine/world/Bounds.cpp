/*
 * Does box arithmetic on a centre and half-sizes: the tests compare distances from the centre,
 * while growing goes through the corners and back.
 */
#include "engine/world/Bounds.h"

namespace Engine {

Bounds Bounds::FromMinMax(const glm::vec3& min, const glm::vec3& max)
{
    Bounds result;
    result.center = (min + max) * 0.5f;
    // The magnitude keeps the half-sizes from going negative when the corners come swapped.
    result.extents = glm::abs(max - min) * 0.5f;
    return result;
}

bool Bounds::Contains(const glm::vec3& point) const
{
    const glm::vec3 offset = glm::abs(point - center);
    return offset.x <= extents.x && offset.y <= extents.y && offset.z <= extents.z;
}

bool Bounds::Intersects(const Bounds& other) const
{
    // Boxes overlap when no axis separates them, and touching counts: centres 3 apart with
    // half-sizes 1 and 2 still meet.
    const glm::vec3 gap = glm::abs(center - other.center);
    const glm::vec3 reach = extents + other.extents;
    return gap.x <= reach.x && gap.y <= reach.y && gap.z <= reach.z;
}

void Bounds::Encapsulate(const glm::vec3& point)
{
    *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point));
}

void Bounds::Encapsulate(const Bounds& other)
{
    *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

Bounds Bounds::Transformed(const glm::mat4& matrix) const
{
    // The new half-sizes are the absolute matrix applied to the old ones (the box's corners
    // reach furthest along each axis where every term adds up).
    const glm::vec3 newCenter = glm::vec3(matrix * glm::vec4(center, 1.0f));
    const glm::mat3 linear(matrix);
    glm::vec3 newExtents(0.0f);
    // Without the magnitudes, terms of opposite sign would cancel. Half-sizes (1, 1, 1) turned 45
    // degrees about z become about (1.41, 1.41, 1).
    for (int column = 0; column < 3; ++column) {
        newExtents += glm::abs(linear[column]) * extents[column];
    }
    Bounds result;
    result.center = newCenter;
    result.extents = newExtents;
    return result;
}

}  // namespace Engine
