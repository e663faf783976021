#include "DemoScrollScript.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"

namespace {

// The target's centre on screen (a screen-space canvas: world space is screen space); none
// once the target is gone.
bool CentreOf(const Engine::ObjectRef<Engine::UI::UiRect>& target, glm::vec2& centre)
{
    const Engine::UI::UiRect* rect = target.Get();
    if (rect == nullptr) {
        return false;
    }
    const auto corners = rect->WorldCorners();
    centre = glm::vec2(corners[0] + corners[2]) * 0.5f;
    return true;
}

}  // namespace

DemoScrollScript::DemoScrollScript(Engine::UI::UiEventSystem& events) : m_events(&events) {}

void DemoScrollScript::Add(float at, std::function<void()> run)
{
    // Steps keep their order; a step never runs before one added earlier.
    const float due = m_steps.empty() ? at : std::max(at, m_steps.back().at);
    m_steps.push_back(TimedStep{due, std::move(run)});
}

void DemoScrollScript::Drag(float at, const Engine::ObjectRef<Engine::UI::UiRect>& target, glm::vec2 start,
                            glm::vec2 by, int moves, int restFrames)
{
    // The pointer's path is fixed at the press, from where the target is then.
    auto origin = std::make_shared<glm::vec2>(0.0f);
    auto events = m_events;
    Add(at, [events, target, start, origin] {
        glm::vec2 centre(0.0f);
        if (events && CentreOf(target, centre)) {
            *origin = centre + start;
            events->InjectPointerPosition(*origin);
            events->InjectButtonDown(Engine::UI::PointerButton::Left);
        }
    });
    const int count = std::max(moves, 1);
    for (int move = 1; move <= count; ++move) {
        const glm::vec2 offset = by * (static_cast<float>(move) / static_cast<float>(count));
        Add(at, [events, origin, offset] {
            if (events) {
                events->InjectPointerPosition(*origin + offset);
            }
        });
    }
    for (int frame = 0; frame < restFrames; ++frame) {
        Add(at, [] {});
    }
    Add(at, [events] {
        if (events && events->IsButtonHeld(Engine::UI::PointerButton::Left)) {
            events->InjectButtonUp(Engine::UI::PointerButton::Left);
        }
    });
}

void DemoScrollScript::Call(float at, std::function<void()> call)
{
    Add(at, std::move(call));
}

void DemoScrollScript::Step(float playSeconds)
{
    if (m_steps.empty() || m_steps.front().at > playSeconds) {
        return;
    }
    TimedStep step = std::move(m_steps.front());
    m_steps.pop_front();
    step.run();
}
