#pragma once

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/ObjectRef.h"
#include "engine/core/SceneObject.h"
#include "engine/world/Camera.h"

namespace Engine::UI {

// The pointer buttons the event system tracks. Only Left presses produce clicks and drags;
// the others are delivered as pointer down and up only.
enum class PointerButton : int { Left = 0, Right = 1, Middle = 2 };

// A navigation key move.
enum class MoveDirection : int { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

// Data shared by every UI event: a receiver may mark it used so that code after it can tell.
class UiEvent {
public:
    virtual ~UiEvent() = default;
    void Use() { m_used = true; }
    bool Used() const { return m_used; }
    void Reset() { m_used = false; }

private:
    bool m_used = false;
};

// One pointer button's state as the event system sees it; the same record travels through the
// whole press, so a receiver can read where the press began and whether a drag is running.
// Positions are screen pixels, y up. Objects and cameras are references that read absent once
// destroyed. A camera reads absent for screen-space canvases.
//
//   if (event.button != PointerButton::Left) { return; }
//   auto local = UiRectPoints::ScreenPointToLocalPoint(viewport, event.position, event.pressCamera.Get());
class PointerEvent : public UiEvent {
public:
    PointerButton button = PointerButton::Left;
    glm::vec2 position{0.0f};
    glm::vec2 delta{0.0f};  // movement since the last pointer event
    glm::vec2 pressPosition{0.0f};
    glm::vec2 scrollDelta{0.0f};  // wheel units this event (x sideways, y up)
    bool dragging = false;
    // Cleared by a potential-drag receiver that wants its drag to start at the first pixel.
    bool useDragThreshold = true;
    bool eligibleForClick = false;
    int clickCount = 0;
    float clickTime = 0.0f;  // unscaled time of the last click-count press

    ObjectRef<SceneObject> pointerEnter;     // the object under the pointer (the hit)
    ObjectRef<SceneObject> pointerPress;     // the object that took the press
    ObjectRef<SceneObject> rawPointerPress;  // the object hit at the press, receiver or not
    ObjectRef<SceneObject> pointerDrag;      // the object that receives the drag
    ObjectRef<Camera> enterCamera;           // camera of the canvas under the pointer
    ObjectRef<Camera> pressCamera;           // camera of the canvas hit at the press
};

// A navigation move (the arrow keys of a window, a gamepad later).
class MoveEvent : public UiEvent {
public:
    MoveDirection moveDir = MoveDirection::None;
    glm::vec2 moveVector{0.0f};
};

}  // namespace Engine::UI
