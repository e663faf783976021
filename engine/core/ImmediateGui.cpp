/*
 * Keeps one process-wide list of drawn labels and a current matrix; Label appends to the list, and
 * BeginPass resets both before each pass.
 */
#include "engine/core/ImmediateGui.h"

namespace Engine {

namespace {

struct GuiState {
    glm::mat4 matrix{1.0f};
    std::vector<GuiLabel> labels;
};

GuiState& State()
{
    static GuiState state;
    return state;
}

}  // namespace

const glm::mat4& ImmediateGui::Matrix()
{
    return State().matrix;
}
void ImmediateGui::SetMatrix(const glm::mat4& matrix)
{
    State().matrix = matrix;
}

void ImmediateGui::Label(const GuiRect& rect, std::string_view text, const GuiStyle& style)
{
    GuiState& state = State();
    // Text and matrix are copied, so a later SetMatrix leaves labels already drawn unchanged.
    state.labels.push_back(GuiLabel{rect, std::string(text), style, state.matrix});
}

const std::vector<GuiLabel>& ImmediateGui::Labels()
{
    return State().labels;
}

void ImmediateGui::BeginPass()
{
    GuiState& state = State();
    state.matrix = glm::mat4(1.0f);
    state.labels.clear();
}

}  // namespace Engine
