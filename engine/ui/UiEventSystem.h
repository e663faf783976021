#pragma once

#include <array>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/StageHook.h"
#include "engine/ui/PointerEvent.h"
#include "engine/ui/UiRaycaster.h"

namespace Engine::UI {

// Turns pointer, wheel and navigation input into UI events. Input is injected (by tests now, by a
// window later) and processed at the input-events stage of the next frame, in the order it was
// injected. The most recently enabled event system is Current(); only it processes input.
//
//   auto& events = root.AddComponent<Engine::UI::UiEventSystem>();
//   events.InjectPointerPosition({120, 80}); events.InjectButtonDown(PointerButton::Left);
//
// Per press: pointer down to the hit object's nearest down receiver (bubbling up the hierarchy),
// the potential drag to its nearest drag receiver; the drag begins once the pointer has moved
// DragThreshold() pixels from the press (or at once when a receiver cleared useDragThreshold),
// and then every move is a drag. Release sends pointer up to the pressed object, a click when it
// was released over that same receiver without a drag, and the drag end. Only the left button
// clicks and drags; right and middle send pointer down and up only. Enter and exit follow the
// pointer over the hierarchy of the hit object.
class UiEventSystem : public Cloneable<UiEventSystem, Behaviour> {
public:
    UiEventSystem();
    UiEventSystem(const UiEventSystem& other);
    ~UiEventSystem() override;

    // The event system that processes input; null when none is enabled.
    static UiEventSystem* Current();

    // Pixels the pointer must move from its press before a drag begins (default 10, at least 0).
    int DragThreshold() const { return m_dragThreshold; }
    void SetDragThreshold(int pixels);

    // Input injection, processed at the next input-events stage.
    void InjectPointerPosition(const glm::vec2& screenPosition);
    void InjectButtonDown(PointerButton button);
    void InjectButtonUp(PointerButton button);
    void InjectScroll(const glm::vec2& wheelDelta);
    void InjectMove(MoveDirection direction);
    // Submit and cancel go to the selected object's receivers.
    void InjectSubmit();
    void InjectCancel();
    // Processes what was injected now (the stage handler calls it once per frame).
    void ProcessInput();

    glm::vec2 PointerPosition() const { return m_pointerPosition; }
    bool IsButtonHeld(PointerButton button) const;
    // The record of one button's current or last press.
    const PointerEvent& PointerData(PointerButton button) const;

    // The selected object; navigation moves go to it. Selecting sends deselect to the old object
    // and select to the new one. A change asked for by a receiver during a selection change is
    // refused with a warning (it would reorder the two calls).
    SceneObject* SelectedObject() const { return m_selected.Get(); }
    void SetSelectedObject(SceneObject* object);
    bool AlreadySelecting() const { return m_selecting; }

    // The topmost object under a screen point, as the ray cast finds it.
    std::optional<UiRaycastHit> RaycastAt(const glm::vec2& screenPosition) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    enum class InputKind { Position, Down, Up, Scroll, Move, Submit, Cancel };
    struct InputItem {
        InputKind kind;
        glm::vec2 vector{0.0f};
        PointerButton button = PointerButton::Left;
        MoveDirection direction = MoveDirection::None;
    };

    void ProcessFromStage();
    void ProcessPosition(const glm::vec2& position);
    void ProcessPress(PointerButton button);
    void ProcessRelease(PointerButton button);
    void ProcessDrag(PointerEvent& data);
    void ProcessScroll(const glm::vec2& wheelDelta);
    void ProcessMove(MoveDirection direction);
    void UpdateHover(PointerEvent& data, SceneObject* newEnter);
    void RefreshHit(PointerEvent& data);

    int m_dragThreshold = 10;
    glm::vec2 m_pointerPosition{0.0f};
    std::array<bool, 3> m_held{};
    std::array<PointerEvent, 3> m_pointers{};
    std::vector<ObjectRef<SceneObject>> m_hovered;
    std::vector<InputItem> m_queue;
    ObjectRef<SceneObject> m_selected;
    bool m_selecting = false;
    StageHook m_hook;
};

}  // namespace Engine::UI
