/*
 * Computes a rectangle on demand from anchors, pivot, size delta and the parent's rectangle; the
 * placement itself lives only in the transform's local position. The anchored position is derived
 * from that, so it would drift whenever an anchor, pivot or parent size changed. Setters that
 * alter the shape therefore go through Change, which saves the subtree's anchored positions,
 * applies the edit, places every saved rectangle again and then notifies listeners. A plain move
 * skips all this and only sets the local position.
 */
#include "engine/ui/UiRect.h"

#include <cmath>

#include "engine/core/Behaviour.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/ScratchVector.h"

namespace Engine::UI {

namespace {

bool Finite(const glm::vec2& value)
{
    return std::isfinite(value.x) && std::isfinite(value.y);
}

// Refuses values that would poison every rectangle below this one.
bool Accept(const UiRect& rect, const glm::vec2& value, const char* what)
{
    if (Finite(value)) {
        return true;
    }
    ConsoleLog::Warning("UI rectangle of \"{0}\": a {1} that is not a finite number was refused",
                        rect.IsAttached() ? rect.Owner().Name() : std::string("(detached)"), what);
    return false;
}

}  // namespace

UiRect* UiRect::ParentRectTransform() const
{
    if (!IsAttached()) {
        return nullptr;
    }
    return dynamic_cast<UiRect*>(Parent());
}

glm::vec4 UiRect::ParentRect() const
{
    const UiRect* parent = ParentRectTransform();
    return parent == nullptr ? glm::vec4(0.0f) : parent->Rect();
}

glm::vec2 UiRect::RectSize() const
{
    const glm::vec4 parent = ParentRect();
    // With anchors 0 and 1, a parent 800 wide and a size delta of -20, the width is 1 * 800 - 20 =
    // 780. Equal anchors cancel the parent's share and leave the size delta. The result is not
    // clamped, so it can be negative.
    return (m_anchorMax - m_anchorMin) * glm::vec2(parent.z, parent.w) + m_sizeDelta;
}

glm::vec2 UiRect::RectPosition() const
{
    return -m_pivot * RectSize();
}

glm::vec4 UiRect::Rect() const
{
    const glm::vec2 size = RectSize();
    const glm::vec2 position = -m_pivot * size;
    return glm::vec4(position.x, position.y, size.x, size.y);
}

glm::vec2 UiRect::RectCenter() const
{
    const glm::vec2 size = RectSize();
    // Measured from the pivot, which is the local origin: a pivot of 0 and a width of 100 give 50,
    // a centred pivot gives 0.
    return (glm::vec2(0.5f) - m_pivot) * size;
}

glm::vec2 UiRect::AnchorPoint() const
{
    const glm::vec4 parent = ParentRect();
    const glm::vec2 parentMin(parent.x, parent.y);
    const glm::vec2 parentSize(parent.z, parent.w);
    // For a parent spanning -400 to 400, anchors 0.25 and 0.75 with pivot 0.5 give -400 + 800 *
    // 0.5 = 0; with pivot 0 they give -200.
    return parentMin + parentSize * (m_anchorMin + (m_anchorMax - m_anchorMin) * m_pivot);
}

glm::vec2 UiRect::AnchoredPosition() const
{
    // Depends on the current anchors, pivot and parent rectangle, so it must be read before any of
    // them is edited.
    return glm::vec2(LocalPosition()) - (IsAttached() ? AnchorPoint() : glm::vec2(0.0f));
}

void UiRect::PlaceAt(const glm::vec2& anchored)
{
    const glm::vec2 point = (IsAttached() ? AnchorPoint() : glm::vec2(0.0f)) + anchored;
    // Only x and y belong to the layout; the depth is carried over.
    SetLocalPosition(glm::vec3(point, LocalPosition().z));
}

glm::vec2 UiRect::OffsetMin() const
{
    return AnchoredPosition() - m_sizeDelta * m_pivot;
}

glm::vec2 UiRect::OffsetMax() const
{
    return AnchoredPosition() + m_sizeDelta * (glm::vec2(1.0f) - m_pivot);
}

void UiRect::CollectSubtree(std::vector<Saved>& out)
{
    // This rectangle goes in before its children, so the first entry is the one Change was called
    // on. The offset setters rely on that.
    out.push_back(Saved{this, AnchoredPosition(), IsAttached() ? Rect() : glm::vec4(0.0f)});
    if (!IsAttached()) {
        return;
    }
    const std::size_t count = ChildCount();
    for (std::size_t i = 0; i < count; ++i) {
        // A child that is a plain transform ends the walk on its branch. UI rectangles below it
        // see a zero parent rectangle, so nothing changed up here can affect them.
        if (auto* child = dynamic_cast<UiRect*>(Child(i))) {
            child->CollectSubtree(out);
        }
    }
}

template <typename F>
void UiRect::Change(F&& change)
{
    // Rectangles change many times a frame while content moves: the buffer is reused.
    ScratchVector<Saved> scratch;
    std::vector<Saved>& saved = *scratch;
    // Must run before the edit: afterwards the old anchored positions could no longer be derived
    // from the local positions.
    CollectSubtree(saved);
    change(saved);
    // Parents come before their children in `saved`, but placement reads only the parent's
    // rectangle, never its position, so the order does not matter for correctness.
    for (const Saved& entry : saved) {
        entry.rect->PlaceAt(entry.anchored);
    }
    // A separate pass, so the first listener called already finds the whole subtree placed. A
    // rectangle that only moved within its parent compares equal and is not reported.
    for (const Saved& entry : saved) {
        if (entry.rect->IsAttached() && entry.rect->Rect() != entry.before) {
            entry.rect->NotifyDimensionsChanged();
        }
    }
}

void UiRect::NotifyDimensionsChanged()
{
    if (!IsAttached()) {
        return;
    }
    // Listeners may add or destroy components: they are called from a copy.
    ScratchVector<Component*> components;
    Owner().CopyComponents(*components);
    for (Component* component : *components) {
        auto* listener = dynamic_cast<UiRectListener*>(component);
        auto* behaviour = dynamic_cast<Behaviour*>(component);
        // The state is asked just before each call, so a listener disabled by an earlier one in
        // this round is skipped.
        if (listener != nullptr && behaviour != nullptr && behaviour->IsActiveAndEnabled()) {
            listener->OnRectDimensionsChanged();
        }
    }
}

void UiRect::SetAnchorMin(const glm::vec2& anchor)
{
    // Setting the same value ends here without walking the subtree. NaN never compares equal, so
    // it gets past the first test and is refused by the second.
    if (anchor == m_anchorMin || !Accept(*this, anchor, "minimum anchor")) {
        return;
    }
    Change([&](std::vector<Saved>&) { m_anchorMin = anchor; });
}

void UiRect::SetAnchorMax(const glm::vec2& anchor)
{
    if (anchor == m_anchorMax || !Accept(*this, anchor, "maximum anchor")) {
        return;
    }
    Change([&](std::vector<Saved>&) { m_anchorMax = anchor; });
}

void UiRect::SetPivot(const glm::vec2& pivot)
{
    if (pivot == m_pivot || !Accept(*this, pivot, "pivot")) {
        return;
    }
    Change([&](std::vector<Saved>&) { m_pivot = pivot; });
}

void UiRect::SetSizeDelta(const glm::vec2& sizeDelta)
{
    if (sizeDelta == m_sizeDelta || !Accept(*this, sizeDelta, "size delta")) {
        return;
    }
    Change([&](std::vector<Saved>&) { m_sizeDelta = sizeDelta; });
}

void UiRect::SetAnchoredPosition(const glm::vec2& position)
{
    if (!Accept(*this, position, "anchored position") || position == AnchoredPosition()) {
        return;
    }
    // Moving keeps the size and the place around the pivot: nothing below changes.
    PlaceAt(position);
}

void UiRect::SetOffsetMin(const glm::vec2& offset)
{
    if (!Accept(*this, offset, "offset")) {
        return;
    }
    // With pivot 0.5, size delta 100 and anchored position 0 the minimum offset is -50. Asking for
    // -70 makes the change -20: the size delta becomes 120 and the anchored position -10, so the
    // minimum is -10 - 60 = -70 and the maximum stays at 50.
    const glm::vec2 change = offset - OffsetMin();
    if (change == glm::vec2(0.0f)) {
        return;
    }
    Change([&](std::vector<Saved>& saved) {
        m_sizeDelta -= change;
        // The move is written to the saved entry, not to the transform, because Change places the
        // rectangle from that entry afterwards.
        saved.front().anchored += change * (glm::vec2(1.0f) - m_pivot);
    });
}

void UiRect::SetOffsetMax(const glm::vec2& offset)
{
    if (!Accept(*this, offset, "offset")) {
        return;
    }
    // The mirror case: from the same start, raising the maximum offset from 50 to 80 gives a size
    // delta of 130 and an anchored position of 15, so the minimum stays at 15 - 65 = -50.
    const glm::vec2 change = offset - OffsetMax();
    if (change == glm::vec2(0.0f)) {
        return;
    }
    Change([&](std::vector<Saved>& saved) {
        m_sizeDelta += change;
        saved.front().anchored += change * m_pivot;
    });
}

void UiRect::SetSizeWithCurrentAnchors(RectAxis axis, float size)
{
    const int i = AxisIndex(axis);
    const glm::vec4 parent = ParentRect();
    const float parentSize = i == 0 ? parent.z : parent.w;
    glm::vec2 sizeDelta = m_sizeDelta;
    // Stretched over a parent 800 wide, a requested width of 300 gives 300 - 800 = -500. The other
    // axis keeps its size delta. A size that is not finite makes this value so too, and
    // SetSizeDelta refuses it.
    sizeDelta[i] = size - (m_anchorMax[i] - m_anchorMin[i]) * parentSize;
    SetSizeDelta(sizeDelta);
}

std::array<glm::vec3, 4> UiRect::LocalCorners() const
{
    const glm::vec4 r = Rect();
    return {glm::vec3(r.x, r.y, 0.0f), glm::vec3(r.x, r.y + r.w, 0.0f), glm::vec3(r.x + r.z, r.y + r.w, 0.0f),
            glm::vec3(r.x + r.z, r.y, 0.0f)};
}

std::array<glm::vec3, 4> UiRect::WorldCorners() const
{
    std::array<glm::vec3, 4> corners = LocalCorners();
    const glm::mat4 toWorld = LocalToWorldMatrix();
    for (glm::vec3& corner : corners) {
        // A w of 1 makes the matrix's translation apply to the corner.
        corner = glm::vec3(toWorld * glm::vec4(corner, 1.0f));
    }
    return corners;
}

void UiRect::FlipLayoutOnAxis(RectAxis axis, bool keepOffsets, bool recursive)
{
    const int i = AxisIndex(axis);
    Change([&](std::vector<Saved>& saved) {
        for (Saved& entry : saved) {
            // Descendants are skipped for the edit only. They stay in the list, since Change must
            // still place them against the altered parent.
            if (entry.rect != this && !recursive) {
                continue;
            }
            UiRect& rect = *entry.rect;
            // The two anchors trade places as they are mirrored, which keeps their order: 0.1 and
            // 0.3 become 0.7 and 0.9. The old minimum is needed after it has been overwritten.
            const float min = rect.m_anchorMin[i];
            rect.m_anchorMin[i] = 1.0f - rect.m_anchorMax[i];
            rect.m_anchorMax[i] = 1.0f - min;
            rect.m_pivot[i] = 1.0f - rect.m_pivot[i];
            if (keepOffsets) {
                // A rectangle 10 to the right of the left edge, with anchors and pivot 0, ends up
                // 10 to the left of the right edge, with anchors and pivot 1.
                entry.anchored[i] = -entry.anchored[i];
            }
        }
    });
}

void UiRect::FlipLayoutAxes(bool keepOffsets, bool recursive)
{
    auto swap = [](glm::vec2 value) { return glm::vec2(value.y, value.x); };
    Change([&](std::vector<Saved>& saved) {
        for (Saved& entry : saved) {
            if (entry.rect != this && !recursive) {
                continue;
            }
            UiRect& rect = *entry.rect;
            rect.m_anchorMin = swap(rect.m_anchorMin);
            rect.m_anchorMax = swap(rect.m_anchorMax);
            rect.m_pivot = swap(rect.m_pivot);
            if (keepOffsets) {
                // With point anchors, a rectangle of 100 by 30 becomes 30 by 100. Without
                // keepOffsets it stays 100 by 30 and only its anchors and pivot turn.
                rect.m_sizeDelta = swap(rect.m_sizeDelta);
                entry.anchored = swap(entry.anchored);
            }
        }
    });
}

}  // namespace Engine::UI
