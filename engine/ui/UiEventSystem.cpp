/*
 * Queues injected pointer, wheel and navigation input and plays it back in order as calls on
 * receiver components. The inject methods fill m_queue; the stage hook, held between OnEnable and
 * OnDisable, leads to ProcessInput, which hands out the items one by one. Pointer items ray cast
 * for the object under the pointer, while navigation items go to the selected object. A press
 * stores its targets in that button's record in m_pointers, which later moves and the release
 * read. Receivers run game code that may destroy objects, so targets are kept as ObjectRef and
 * read again with Get.
 */
#include "engine/ui/UiEventSystem.h"

#include <algorithm>

#include "engine/core/ConsoleLog.h"
#include "engine/core/ScratchVector.h"
#include "engine/core/Time.h"
#include "engine/ui/UiEventDispatch.h"
#include "engine/ui/UiEventReceivers.h"

namespace Engine::UI {

namespace {

// Presses on the same receiver within this many seconds count up the click count.
constexpr float kMultiClickSeconds = 0.3f;

// Kept in the order of enabling, so the last entry is the current system.
std::vector<UiEventSystem*>& EnabledSystems()
{
    static std::vector<UiEventSystem*> systems;
    return systems;
}

std::size_t Index(PointerButton button)
{
    return static_cast<std::size_t>(button);
}

// The bound matches the three entries of m_held and m_pointers. Index casts to an unsigned type,
// so a negative value turns into a huge one and fails too.
bool ValidButton(PointerButton button)
{
    return Index(button) < 3;
}

}  // namespace

// The hook is only bound here; OnEnable acquires it. Each record gets its button once, so
// receivers can tell from the event which button it concerns.
UiEventSystem::UiEventSystem()
    : m_hook(FrameStage::InputEvents, CSLib::Utility::Delegate<>(this, &UiEventSystem::ProcessFromStage))
{
    for (std::size_t index = 0; index < m_pointers.size(); ++index) {
        m_pointers[index].button = static_cast<PointerButton>(index);
    }
}

// Delegating to the default constructor binds the hook to the copy and not to the source. Only the
// threshold is carried over; queue, hover, held buttons and selection start empty.
UiEventSystem::UiEventSystem(const UiEventSystem& other) : UiEventSystem()
{
    m_dragThreshold = other.m_dragThreshold;
}

UiEventSystem::~UiEventSystem()
{
    // The list holds raw pointers, so a destroyed system must not stay in it. Erasing again after
    // OnDisable does nothing.
    std::erase(EnabledSystems(), this);
}

UiEventSystem* UiEventSystem::Current()
{
    const std::vector<UiEventSystem*>& systems = EnabledSystems();
    // When the newest system is disabled, the one enabled before it takes over.
    return systems.empty() ? nullptr : systems.back();
}

void UiEventSystem::OnEnable()
{
    EnabledSystems().push_back(this);
    m_hook.Acquire();
}

void UiEventSystem::OnDisable()
{
    std::erase(EnabledSystems(), this);
    m_hook.Release();
    // Input still waiting is dropped, so it is not replayed when the system is enabled again.
    m_queue.clear();
}

void UiEventSystem::SetDragThreshold(int pixels)
{
    // ProcessDrag compares squares, so -5 would act like 5. A threshold of 0 lets a drag begin at
    // the first position item after the press.
    if (pixels < 0) {
        ConsoleLog::Warning("UiEventSystem: a drag threshold below 0 is refused; keeping {0}", m_dragThreshold);
        return;
    }
    m_dragThreshold = pixels;
}

void UiEventSystem::InjectPointerPosition(const glm::vec2& screenPosition)
{
    m_queue.push_back({InputKind::Position, screenPosition});
}

void UiEventSystem::InjectButtonDown(PointerButton button)
{
    // Checked on entry because ProcessPress and ProcessRelease index their arrays without a check
    // of their own.
    if (ValidButton(button)) {
        m_queue.push_back({InputKind::Down, glm::vec2(0.0f), button});
    }
}

void UiEventSystem::InjectButtonUp(PointerButton button)
{
    if (ValidButton(button)) {
        m_queue.push_back({InputKind::Up, glm::vec2(0.0f), button});
    }
}

void UiEventSystem::InjectScroll(const glm::vec2& wheelDelta)
{
    m_queue.push_back({InputKind::Scroll, wheelDelta});
}

void UiEventSystem::InjectMove(MoveDirection direction)
{
    if (direction != MoveDirection::None) {
        m_queue.push_back({InputKind::Move, glm::vec2(0.0f), PointerButton::Left, direction});
    }
}

void UiEventSystem::InjectSubmit()
{
    m_queue.push_back({InputKind::Submit});
}

void UiEventSystem::InjectCancel()
{
    m_queue.push_back({InputKind::Cancel});
}

bool UiEventSystem::IsButtonHeld(PointerButton button) const
{
    return ValidButton(button) && m_held[Index(button)];
}

const PointerEvent& UiEventSystem::PointerData(PointerButton button) const
{
    // An invalid button falls back to the left button's record, so the reference stays within the
    // array.
    return m_pointers[ValidButton(button) ? Index(button) : 0];
}

void UiEventSystem::ProcessFromStage()
{
    // Every enabled system has its hook acquired, but only the current one goes on. Input injected
    // into another stays in that system's queue.
    if (Current() == this) {
        ProcessInput();
    }
}

void UiEventSystem::ProcessInput()
{
    // Receivers may inject more input; that waits for the next frame. The queue trades buffers
    // with the batch, so neither is given back to the heap.
    ScratchVector<InputItem> batch;
    std::vector<InputItem>& items = *batch;
    items.swap(m_queue);
    // Order matters: a press carries no position and uses the last one processed, so a position of
    // (120, 80) followed by a down presses at (120, 80).
    for (const InputItem& item : items) {
        switch (item.kind) {
        case InputKind::Position:
            ProcessPosition(item.vector);
            break;
        case InputKind::Down:
            ProcessPress(item.button);
            break;
        case InputKind::Up:
            ProcessRelease(item.button);
            break;
        case InputKind::Scroll:
            ProcessScroll(item.vector);
            break;
        case InputKind::Move:
            ProcessMove(item.direction);
            break;
        case InputKind::Submit:
            // The selection is read per item, since a receiver called for an earlier item may have
            // changed it.
            if (SceneObject* selected = m_selected.Get()) {
                UiEvent event;
                UiEventDispatch::Send(selected, event, &SubmitReceiver::OnSubmitted);
            }
            break;
        case InputKind::Cancel:
            if (SceneObject* selected = m_selected.Get()) {
                UiEvent event;
                UiEventDispatch::Send(selected, event, &CancelReceiver::OnCancelled);
            }
            break;
        }
    }
}

std::optional<UiRaycastHit> UiEventSystem::RaycastAt(const glm::vec2& screenPosition) const
{
    return UiRaycaster::Raycast(screenPosition);
}

// Casts at data.position, so the caller must set that first. The camera is stored after
// UpdateHover, so enter and exit receivers still see the previous enterCamera.
void UiEventSystem::RefreshHit(PointerEvent& data)
{
    data.Reset();
    const std::optional<UiRaycastHit> hit = RaycastAt(data.position);
    SceneObject* object = hit ? hit->object.Get() : nullptr;
    UpdateHover(data, object);
    data.enterCamera = hit ? hit->camera : ObjectRef<Camera>();
}

void UiEventSystem::ProcessPosition(const glm::vec2& position)
{
    // Relative to the last processed position: from (120, 80) to (123, 84) gives (3, 4). Several
    // positions in one frame each produce their own delta.
    const glm::vec2 delta = position - m_pointerPosition;
    m_pointerPosition = position;
    for (PointerEvent& data : m_pointers) {
        data.delta = delta;
        data.position = position;
    }
    // Hover follows the left button's record; the others share its enter state.
    RefreshHit(m_pointers[0]);
    // Copying the result instead of refreshing each record keeps a move from sending enter and
    // exit three times.
    for (std::size_t index = 1; index < m_pointers.size(); ++index) {
        m_pointers[index].pointerEnter = m_pointers[0].pointerEnter;
        m_pointers[index].enterCamera = m_pointers[0].enterCamera;
    }
    if (m_held[0]) {
        ProcessDrag(m_pointers[0]);
    }
}

void UiEventSystem::UpdateHover(PointerEvent& data, SceneObject* newEnter)
{
    SceneObject* oldEnter = data.pointerEnter.Get();
    // Null is let through on purpose: a destroyed object also reads as null here, while its
    // surviving ancestors in m_hovered still need their exit.
    if (newEnter == oldEnter && newEnter != nullptr) {
        return;
    }
    // Leave every hovered object that is not an ancestor of (or) the new one, deepest first.
    ScratchVector<ObjectRef<SceneObject>> stillHovered;
    ScratchVector<ObjectRef<SceneObject>> leaving;
    for (const ObjectRef<SceneObject>& hovered : m_hovered) {
        SceneObject* object = hovered.Get();
        if (object == nullptr) {
            continue;
        }
        const bool kept = newEnter != nullptr && (object == newEnter || newEnter->IsChildOf(*object));
        (kept ? *stillHovered : *leaving).push_back(hovered);
    }
    // The member is updated before any receiver runs, and the calls below walk the separate
    // leaving list.
    m_hovered = *stillHovered;
    for (const ObjectRef<SceneObject>& object : *leaving) {
        UiEventDispatch::Send(object.Get(), data, &PointerExitReceiver::OnPointerExited);
    }
    data.pointerEnter = newEnter;
    if (newEnter == nullptr) {
        m_hovered.clear();
        return;
    }
    // Enter the new object's chain up to the first object already hovered, outermost first.
    ScratchVector<ObjectRef<SceneObject>> entering;
    // Moving from child A to child B of one panel keeps the panel hovered: the walk up from B
    // stops there, and only B is entered.
    for (SceneObject* object = newEnter; object != nullptr; object = object->Parent()) {
        const bool hovered = std::any_of(m_hovered.begin(), m_hovered.end(),
                                         [object](const ObjectRef<SceneObject>& item) { return item.Get() == object; });
        if (hovered) {
            break;
        }
        entering->emplace_back(object);
    }
    // The walk collected the child first; reversing makes an ancestor enter before its
    // descendants.
    std::reverse(entering->begin(), entering->end());
    for (const ObjectRef<SceneObject>& object : *entering) {
        m_hovered.push_back(object);
    }
    for (const ObjectRef<SceneObject>& object : *entering) {
        UiEventDispatch::Send(object.Get(), data, &PointerEnterReceiver::OnPointerEntered);
    }
}

// Fills the button's record for the drag and release that follow. A second down without an up
// between is ignored, so the targets of the running press are not overwritten.
void UiEventSystem::ProcessPress(PointerButton button)
{
    const std::size_t index = Index(button);
    if (m_held[index]) {
        return;
    }
    m_held[index] = true;
    PointerEvent& data = m_pointers[index];
    data.Reset();
    const std::optional<UiRaycastHit> hit = RaycastAt(m_pointerPosition);
    SceneObject* current = hit ? hit->object.Get() : nullptr;
    data.position = m_pointerPosition;
    data.pressPosition = m_pointerPosition;
    data.delta = glm::vec2(0.0f);
    data.dragging = false;
    data.useDragThreshold = true;
    data.eligibleForClick = button == PointerButton::Left;
    data.pressCamera = hit ? hit->camera : ObjectRef<Camera>();
    data.enterCamera = data.pressCamera;
    data.rawPointerPress = current;

    // A press elsewhere than on the selected object's selectable drops the selection.
    SceneObject* selectHandler = UiEventDispatch::FindReceiverObject<SelectReceiver>(current);
    // This step only clears. With no select receiver under the pointer the handler is null, so a
    // press on empty space also drops the selection.
    if (selectHandler != m_selected.Get()) {
        SetSelectedObject(nullptr);
    }

    SceneObject* pressed = UiEventDispatch::SendUpwards(current, data, &PointerDownReceiver::OnPointerPressed);
    // An object with a click receiver but no down receiver above or on it is recorded as pressed
    // as well; otherwise the release would have nothing to match for a click.
    if (pressed == nullptr && button == PointerButton::Left) {
        pressed = UiEventDispatch::FindReceiverObject<PointerClickReceiver>(current);
    }
    if (button == PointerButton::Left) {
        const float now = Time::UnscaledTimeSinceStart();
        if (pressed != nullptr && pressed == data.pointerPress.Get() && now - data.clickTime < kMultiClickSeconds) {
            ++data.clickCount;
        } else {
            data.clickCount = 1;
        }
        data.clickTime = now;
    }
    data.pointerPress = pressed;

    if (button == PointerButton::Left) {
        // The target is looked up by DragReceiver alone. The potential drag goes to that object
        // without bubbling, and is lost if it has no receiver for it.
        SceneObject* dragTarget = UiEventDispatch::FindReceiverObject<DragReceiver>(current);
        data.pointerDrag = dragTarget;
        if (dragTarget != nullptr) {
            UiEventDispatch::Send(dragTarget, data, &PotentialDragReceiver::OnPotentialDrag);
        }
    } else {
        data.pointerDrag = nullptr;
    }
}

void UiEventSystem::ProcessDrag(PointerEvent& data)
{
    SceneObject* dragTarget = data.pointerDrag.Get();
    if (dragTarget == nullptr) {
        return;
    }
    if (!data.dragging) {
        const glm::vec2 travel = data.position - data.pressPosition;
        const float threshold = static_cast<float>(m_dragThreshold);
        // Squared lengths avoid a root. With threshold 10, a travel of (6, 7) gives 85 < 100 and
        // waits; (6, 8) gives exactly 100 and begins the drag.
        if (data.useDragThreshold && glm::dot(travel, travel) < threshold * threshold) {
            return;
        }
        UiEventDispatch::Send(dragTarget, data, &DragBeginReceiver::OnDragBegan);
        // Set after the call, so the begin receiver still sees dragging as false.
        data.dragging = true;
        // A drag is never a click, also when the dragged object is the pressed one.
        data.eligibleForClick = false;
    }
    // A drag takes the press away from a different pressed object: it gets its release now and
    // no click later.
    if (data.pointerPress.Get() != nullptr && data.pointerPress.Get() != data.pointerDrag.Get()) {
        UiEventDispatch::Send(data.pointerPress.Get(), data, &PointerUpReceiver::OnPointerReleased);
        data.eligibleForClick = false;
        // With the press cleared, ProcessRelease finds no pressed object and sends no second
        // pointer up.
        data.pointerPress = nullptr;
        data.rawPointerPress = nullptr;
    }
    // Read again because the receivers called above may have destroyed the target; Send accepts
    // null.
    UiEventDispatch::Send(data.pointerDrag.Get(), data, &DragReceiver::OnDragMoved);
}

// Sends pointer up, then click, then drag end, and ends the press. An up without a matching down
// is ignored.
void UiEventSystem::ProcessRelease(PointerButton button)
{
    const std::size_t index = Index(button);
    if (!m_held[index]) {
        return;
    }
    m_held[index] = false;
    PointerEvent& data = m_pointers[index];
    data.Reset();
    data.position = m_pointerPosition;
    const std::optional<UiRaycastHit> hit = RaycastAt(m_pointerPosition);
    SceneObject* current = hit ? hit->object.Get() : nullptr;

    UiEventDispatch::Send(data.pointerPress.Get(), data, &PointerUpReceiver::OnPointerReleased);
    // A click needs the nearest click receiver under the pointer to be the pressed object itself.
    // If a child took the press and its parent has the click receiver, no click is sent.
    SceneObject* clickHandler = UiEventDispatch::FindReceiverObject<PointerClickReceiver>(current);
    if (button == PointerButton::Left && data.eligibleForClick && data.pointerPress.Get() != nullptr &&
        data.pointerPress.Get() == clickHandler) {
        UiEventDispatch::Send(clickHandler, data, &PointerClickReceiver::OnPointerClicked);
    }
    if (data.dragging && data.pointerDrag.Get() != nullptr) {
        UiEventDispatch::Send(data.pointerDrag.Get(), data, &DragEndReceiver::OnDragEnded);
    }
    // Cleared only after the calls, so the receivers above can still read the press and drag
    // state.
    data.eligibleForClick = false;
    data.pointerPress = nullptr;
    data.rawPointerPress = nullptr;
    data.dragging = false;
    data.pointerDrag = nullptr;
    // The object under a resting pointer can change without a position item, so hover is refreshed
    // when this cast disagrees with it.
    if (button == PointerButton::Left && current != m_pointers[0].pointerEnter.Get()) {
        RefreshHit(m_pointers[0]);
    }
}

void UiEventSystem::ProcessScroll(const glm::vec2& wheelDelta)
{
    PointerEvent& data = m_pointers[0];
    data.Reset();
    data.scrollDelta = wheelDelta;
    data.position = m_pointerPosition;
    const std::optional<UiRaycastHit> hit = RaycastAt(m_pointerPosition);
    // The wheel bubbles to the nearest scroll receiver; over empty space the start is null and
    // nothing is sent.
    UiEventDispatch::SendUpwards(hit ? hit->object.Get() : nullptr, data, &ScrollWheelReceiver::OnScrollWheel);
    // The left record is shared with press, drag and hover, whose events must not carry an old
    // wheel delta.
    data.scrollDelta = glm::vec2(0.0f);
}

// Goes to the selected object itself, without bubbling to its parents. Up is positive y.
void UiEventSystem::ProcessMove(MoveDirection direction)
{
    SceneObject* selected = m_selected.Get();
    if (selected == nullptr) {
        return;
    }
    MoveEvent event;
    event.moveDir = direction;
    switch (direction) {
    case MoveDirection::Left:
        event.moveVector = {-1.0f, 0.0f};
        break;
    case MoveDirection::Right:
        event.moveVector = {1.0f, 0.0f};
        break;
    case MoveDirection::Up:
        event.moveVector = {0.0f, 1.0f};
        break;
    case MoveDirection::Down:
        event.moveVector = {0.0f, -1.0f};
        break;
    case MoveDirection::None:
        break;
    }
    UiEventDispatch::Send(selected, event, &MoveReceiver::OnNavigate);
}

void UiEventSystem::SetSelectedObject(SceneObject* object)
{
    if (m_selecting) {
        ConsoleLog::Warning("UiEventSystem: a selection change was asked for while one is running; it is ignored");
        return;
    }
    if (object == m_selected.Get()) {
        return;
    }
    m_selecting = true;
    UiEvent event;
    // During deselect m_selected still names the old object; during select it names the new one.
    // Null as the new object sends only the deselect.
    UiEventDispatch::Send(m_selected.Get(), event, &DeselectReceiver::OnDeselected);
    m_selected = object;
    UiEventDispatch::Send(object, event, &SelectReceiver::OnSelected);
    m_selecting = false;
}

}  // namespace Engine::UI
