#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

// A rectangle of the immediate-mode GUI: top-left origin, in GUI units (pixels under the
// identity matrix).
struct GuiRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct GuiStyle {
    int fontSize = 0;  // 0: the default size
};

// One label drawn in the current pass, with the GUI matrix in force when it was drawn.
struct GuiLabel {
    GuiRect rect;
    std::string text;
    GuiStyle style;
    glm::mat4 matrix{1.0f};
};

// The immediate-mode GUI that behaviours draw into from OnGui. Every pass starts with the
// identity matrix and no labels; what a pass drew stays readable until the next pass begins
// (the player shows it, tests read it).
//
//   Engine::ImmediateGui::SetMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 2.0f, 1.0f)));
//   Engine::ImmediateGui::Label({10, 10, 800, 370}, text, Engine::GuiStyle{15});
//
// Main thread only.
class ImmediateGui {
public:
    ImmediateGui() = delete;

    static const glm::mat4& Matrix();
    static void SetMatrix(const glm::mat4& matrix);
    static void Label(const GuiRect& rect, std::string_view text, const GuiStyle& style = {});
    static const std::vector<GuiLabel>& Labels();

    // The player loop calls this at the start of each immediate-mode GUI pass.
    static void BeginPass();
};

}  // namespace Engine
