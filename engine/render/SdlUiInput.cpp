/*
 * Translates SDL events into calls on a UiEventSystem, with pointer positions converted from
 * window or touch coordinates to canvas points. PumpEvents drains the queue through Feed, which
 * first handles quit and window events, needing no event system, and then the pointer, wheel and
 * key events, which do. Two pieces of state last between events: the finger acting as the pointer,
 * and a resize flag that TakeResized reads and clears.
 */
#include "engine/render/SdlUiInput.h"

#include <utility>

#include "engine/render/UiRenderer.h"
#include "engine/ui/UiEventSystem.h"

namespace Engine::Render {

using UI::MoveDirection;
using UI::PointerButton;

namespace {

// Other buttons, such as the side ones, give no value, and Feed then injects neither a position
// nor a press.
std::optional<PointerButton> ButtonOf(Uint8 button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        return PointerButton::Left;
    case SDL_BUTTON_RIGHT:
        return PointerButton::Right;
    case SDL_BUTTON_MIDDLE:
        return PointerButton::Middle;
    default:
        return std::nullopt;
    }
}

MoveDirection DirectionOf(SDL_Keycode key)
{
    switch (key) {
    case SDLK_LEFT:
        return MoveDirection::Left;
    case SDLK_RIGHT:
        return MoveDirection::Right;
    case SDLK_UP:
        return MoveDirection::Up;
    case SDLK_DOWN:
        return MoveDirection::Down;
    default:
        return MoveDirection::None;
    }
}

}  // namespace

glm::vec2 SdlUiInput::ToCanvas(float windowX, float windowY) const
{
    glm::vec2 pixels(windowX, windowY);
    if (m_window != nullptr) {
        int pointsW = 0;
        int pointsH = 0;
        int pixelsW = 0;
        int pixelsH = 0;
        SDL_GetWindowSize(m_window, &pointsW, &pointsH);
        SDL_GetRendererOutputSize(SDL_GetRenderer(m_window), &pixelsW, &pixelsH);
        // A window 1280 points wide with 2560 pixels doubles x, so 100 becomes 200. If a size is
        // zero or unavailable, the coordinates stay unscaled, which also avoids dividing by zero.
        if (pointsW > 0 && pointsH > 0 && pixelsW > 0 && pixelsH > 0) {
            pixels *= glm::vec2(static_cast<float>(pixelsW) / pointsW, static_cast<float>(pixelsH) / pointsH);
        }
    }
    return m_renderer.ScreenToCanvas(pixels);
}

glm::vec2 SdlUiInput::FingerToCanvas(float x, float y) const
{
    // Fingers come as fractions of the touch surface, which is the window (or the output).
    int width = 0;
    int height = 0;
    if (m_window != nullptr) {
        SDL_GetWindowSize(m_window, &width, &height);
        // A fraction of 0.5 in a 1280-point window is 640 points, which ToCanvas then scales to
        // pixels; without a window the fraction is taken of the output's size directly.
        return ToCanvas(x * static_cast<float>(width), y * static_cast<float>(height));
    }
    return m_renderer.ScreenToCanvas(m_renderer.OutputSize() * glm::vec2(x, y));
}

bool SdlUiInput::Feed(const SDL_Event& event, UI::UiEventSystem* events)
{
    switch (event.type) {
    case SDL_QUIT:
        return true;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            return true;
        }
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
            m_resized = true;
        }
        return false;
    default:
        break;
    }
    if (events == nullptr) {
        return false;
    }
    switch (event.type) {
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID) {
            events->InjectPointerPosition(
                ToCanvas(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID) {
            if (const std::optional<PointerButton> button = ButtonOf(event.button.button)) {
                // The position goes first, so the event system has the button event's own point
                // before the press or release.
                events->InjectPointerPosition(
                    ToCanvas(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
                if (event.type == SDL_MOUSEBUTTONDOWN) {
                    events->InjectButtonDown(*button);
                } else {
                    events->InjectButtonUp(*button);
                }
            }
        }
        break;
    case SDL_MOUSEWHEEL:
        if (event.wheel.which != SDL_TOUCH_MOUSEID) {
            // A flipped wheel reports both axes with the opposite sign; multiplying by -1 undoes
            // that.
            const float flip = event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            events->InjectScroll(glm::vec2(event.wheel.preciseX, event.wheel.preciseY) * flip * kWheelStep);
        }
        break;
    case SDL_FINGERDOWN:
        // One finger is the pointer; others are ignored until it lifts.
        if (!m_finger) {
            // A finger already down when this one lifts does not take over; the pointer waits for
            // the next finger-down event.
            m_finger = event.tfinger.fingerId;
            events->InjectPointerPosition(FingerToCanvas(event.tfinger.x, event.tfinger.y));
            events->InjectButtonDown(PointerButton::Left);
        }
        break;
    case SDL_FINGERMOTION:
        // An empty optional equals no id, so motion without a tracked finger is ignored.
        if (m_finger == event.tfinger.fingerId) {
            events->InjectPointerPosition(FingerToCanvas(event.tfinger.x, event.tfinger.y));
        }
        break;
    case SDL_FINGERUP:
        if (m_finger == event.tfinger.fingerId) {
            m_finger.reset();
            events->InjectPointerPosition(FingerToCanvas(event.tfinger.x, event.tfinger.y));
            events->InjectButtonUp(PointerButton::Left);
        }
        break;
    case SDL_KEYDOWN:
        // Key repeats are not filtered, so holding an arrow injects a move for each repeat SDL
        // sends.
        if (const MoveDirection direction = DirectionOf(event.key.keysym.sym); direction != MoveDirection::None) {
            events->InjectMove(direction);
        } else if (event.key.keysym.sym == SDLK_RETURN || event.key.keysym.sym == SDLK_KP_ENTER) {
            events->InjectSubmit();
        } else if (event.key.keysym.sym == SDLK_ESCAPE) {
            events->InjectCancel();
        }
        break;
    default:
        break;
    }
    return false;
}

bool SdlUiInput::PumpEvents(UI::UiEventSystem* events)
{
    bool quit = false;
    SDL_Event event;
    while (SDL_PollEvent(&event) == 1) {
        // Feed stands left of the || so that it still runs after a quit was seen, and the queue is
        // emptied.
        quit = Feed(event, events) || quit;
    }
    return quit;
}

bool SdlUiInput::TakeResized()
{
    // Several size events between two calls collapse into one true result.
    return std::exchange(m_resized, false);
}

}  // namespace Engine::Render
