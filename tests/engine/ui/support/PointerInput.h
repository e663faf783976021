#pragma once

#include "engine/core/PlayerLoop.h"
#include "engine/ui/UiEventSystem.h"

namespace Engine::UI::Testing {

// Drives injected pointer input a frame at a time, for fixtures that own an event system.
// A fixture derives from it and sets m_events in its constructor.
class PointerInput {
protected:
    static void Frame() { Engine::PlayerLoop::Instance().RunFrame(); }
    static void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Frame();
        }
    }
    void MoveTo(glm::vec2 position)
    {
        m_events->InjectPointerPosition(position);
        Frame();
    }
    void Press(PointerButton button = PointerButton::Left)
    {
        m_events->InjectButtonDown(button);
        Frame();
    }
    void Release(PointerButton button = PointerButton::Left)
    {
        m_events->InjectButtonUp(button);
        Frame();
    }

    UiEventSystem* m_events = nullptr;
};

}  // namespace Engine::UI::Testing
