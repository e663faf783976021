#pragma once

#include <glm/glm.hpp>

namespace Engine::UI {

// One vertex of a graphic's mesh, in the graphic's local space (pixels, y up).
struct UiVertex {
    glm::vec3 position{0.0f};
    glm::vec4 color{1.0f};
    glm::vec2 uv{0.0f};

    friend bool operator==(const UiVertex&, const UiVertex&) = default;
};

}  // namespace Engine::UI
