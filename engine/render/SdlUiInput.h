#pragma once

#include <optional>

#include <SDL2/SDL.h>
#include <glm/glm.hpp>

namespace Engine::UI {
class UiEventSystem;
}

namespace Engine::Render {

class UiRenderer;

// Turns SDL's input events into the UI event system's input: mouse buttons and motion and the
// first touch finger into pointer input at the canvas point under them (the renderer's
// ScreenToCanvas), the wheel into scroll, arrows into navigation moves, Enter into submit and
// Escape into cancel. A window's close (or SDL's quit) is reported for the caller to quit.
//
//   Engine::Render::SdlUiInput input(renderer, output->Window());
//   if (input.PumpEvents(Engine::UI::UiEventSystem::Current())) { Engine::Application::Quit(); }
//
// Mouse coordinates are in window points; they are scaled to the drawable's pixels (HiDPI).
// The mouse events SDL makes up from touches are skipped: the finger itself is the pointer.
class SdlUiInput {
public:
    // Wheel steps are this many scroll units.
    static constexpr float kWheelStep = 1.0f;

    SdlUiInput(const UiRenderer& renderer, SDL_Window* window) : m_renderer(renderer), m_window(window) {}

    // Feeds one event to `events` (which may be null: the event is then dropped); true when it
    // asks to quit.
    bool Feed(const SDL_Event& event, UI::UiEventSystem* events);
    // Feeds every event waiting in SDL's queue; true when one of them asked to quit.
    bool PumpEvents(UI::UiEventSystem* events);
    // The window's size changed since the last call (a resize or a HiDPI change).
    bool TakeResized();

private:
    glm::vec2 ToCanvas(float windowX, float windowY) const;
    glm::vec2 FingerToCanvas(float x, float y) const;

    const UiRenderer& m_renderer;
    SDL_Window* m_window;
    std::optional<SDL_FingerID> m_finger;
    bool m_resized = false;
};

}  // namespace Engine::Render
