/*
 * Does the arithmetic of scrolling on view and content boxes, keeping no state between calls;
 * velocity and snap distance go in and out by reference. CalculateOffset is the shared core:
 * DragPosition uses it to limit a pull and ReleasedStep to hold clamped content, while elastic
 * release springs along an offset the caller supplies. The remaining functions convert between
 * content coordinates and normalized positions, either from the real content box or from a list
 * length estimated from the entries present.
 */
#include "engine/ui/ScrollMechanics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Engine::UI {

namespace {

constexpr float kEqualitySquared = 9.99999944e-11f;

}  // namespace

bool ScrollMechanics::Approximately(const glm::vec2& left, const glm::vec2& right)
{
    const glm::vec2 difference = left - right;
    return glm::dot(difference, difference) < kEqualitySquared;
}

bool ScrollMechanics::Approximately(const glm::vec3& left, const glm::vec3& right)
{
    const glm::vec3 difference = left - right;
    return glm::dot(difference, difference) < kEqualitySquared;
}

bool ScrollMechanics::Approximately(const Bounds& left, const Bounds& right)
{
    return Approximately(left.center, right.center) && Approximately(left.extents, right.extents);
}

Bounds ScrollMechanics::AdjustBounds(const Bounds& view, const glm::vec2& contentPivot, Bounds content)
{
    glm::vec3 size = content.Size();
    glm::vec3 center = content.center;
    const glm::vec3 excess = view.Size() - size;
    for (int axis = 0; axis < 2; ++axis) {
        // With a view 100 wide and content spanning -30..30 at pivot 0, the excess is 40, the
        // centre moves from 0 to 20 and the width becomes 100. The box is then -30..70, so the
        // edge at the pivot has not moved.
        if (excess[axis] > 0.0f) {
            center[axis] -= excess[axis] * (contentPivot[axis] - 0.5f);
            size[axis] = view.Size()[axis];
        }
    }
    content.center = center;
    content.extents = size * 0.5f;
    return content;
}

glm::vec2 ScrollMechanics::CalculateOffset(const Bounds& view, const Bounds& content, const ScrollSettings& settings,
                                           const glm::vec2& delta)
{
    glm::vec2 offset(0.0f);
    if (settings.movementType == MovementType::Unrestricted) {
        return offset;
    }
    const glm::vec2 min = glm::vec2(content.Min()) + delta;
    const glm::vec2 max = glm::vec2(content.Max()) + delta;
    const glm::vec3 viewMin = view.Min();
    const glm::vec3 viewMax = view.Max();
    // At most one edge is corrected per axis. For a view of 0..100, content at 10..210 gives -10
    // and content at -120..80 gives +20. Content smaller than the view fits both tests when it
    // lies inside, so the order decides: it goes to the left edge here and to the top edge below.
    if (settings.horizontal) {
        if (viewMin.x < min.x) {
            offset.x = viewMin.x - min.x;
        } else if (viewMax.x > max.x) {
            offset.x = viewMax.x - max.x;
        }
    }
    if (settings.vertical) {
        if (viewMax.y > max.y) {
            offset.y = viewMax.y - max.y;
        } else if (viewMin.y < min.y) {
            offset.y = viewMin.y - min.y;
        }
    }
    return offset;
}

float ScrollMechanics::RubberDelta(float overStretching, float viewSize)
{
    // Written as a negated comparison so that a NaN size also returns 0, as well as zero and
    // negative sizes.
    if (!(viewSize > 0.0f)) {
        return 0.0f;
    }
    const float sign = overStretching < 0.0f ? -1.0f : 1.0f;
    // A pull of 100 in a view of 100 gives (1 - 1 / 1.55) * 100, about 35.5. The fraction stays
    // below 1 however long the pull, which bounds the result by viewSize.
    return (1.0f - 1.0f / (std::fabs(overStretching) * 0.55f / viewSize + 1.0f)) * viewSize * sign;
}

float ScrollMechanics::SmoothDamp(float current, float target, float& speed, float smoothTime, float maxSpeed, float dt)
{
    // The lower bound keeps the division below finite when the smoothing time is zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // A rational approximation of exp(-x), close for the small x of ordinary frames and still
    // between 0 and 1 for large ones.
    const float exponential = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float maxChange = maxSpeed * smoothTime;
    // Limits the distance the spring acts on, and so its speed. With an infinite maxSpeed the
    // clamp has no effect and reachedTarget is the target itself.
    const float change = std::clamp(current - target, -maxChange, maxChange);
    const float reachedTarget = current - change;
    const float temp = (speed + omega * change) * dt;
    speed = (speed - omega * temp) * exponential;
    float output = reachedTarget + (change + temp) * exponential;
    // The two sides agree when the step has passed the target: starting below it and ending above,
    // or starting above it and ending at or below.
    if ((target - current > 0.0f) == (output > target)) {
        output = target;
        speed = 0.0f;
    }
    return output;
}

glm::vec2 ScrollMechanics::DragPosition(const Bounds& view, const Bounds& content, const ScrollSettings& settings,
                                        const glm::vec2& anchoredPosition, const glm::vec2& contentStartPosition,
                                        const glm::vec2& pointerStart, const glm::vec2& pointerNow)
{
    // Measured from the drag's start, not added up frame by frame, so travel beyond a limit is not
    // lost and the content follows again once the pointer comes back.
    glm::vec2 position = contentStartPosition + (pointerNow - pointerStart);
    // The content box belongs to anchoredPosition, so the shift to test is the distance from
    // there, not from the drag's start.
    const glm::vec2 offset = CalculateOffset(view, content, settings, position - anchoredPosition);
    position += offset;
    if (settings.movementType == MovementType::Elastic) {
        const glm::vec3 viewSize = view.Size();
        for (int axis = 0; axis < 2; ++axis) {
            if (offset[axis] != 0.0f) {
                // The offset points back to the limit, so subtracting its rubber value moves
                // outwards again. With a view of 100 and an offset of -100, the content ends about
                // 35.5 past the limit at rubberScale 1.
                position[axis] -= RubberDelta(offset[axis], viewSize[axis]) * settings.rubberScale;
            }
        }
    }
    return position;
}

glm::vec2 ScrollMechanics::ReleasedStep(const Bounds& view, const Bounds& content, const ScrollSettings& settings,
                                        const glm::vec2& position, const glm::vec2& offset, glm::vec2& velocity,
                                        float dt)
{
    glm::vec2 result = position;
    for (int axis = 0; axis < 2; ++axis) {
        // The axes are handled separately: one can spring back while the other still coasts.
        if (settings.movementType == MovementType::Elastic && offset[axis] != 0.0f) {
            float speed = velocity[axis];
            result[axis] = SmoothDamp(position[axis], position[axis] + offset[axis], speed, settings.elasticity,
                                      std::numeric_limits<float>::infinity(), dt);
            if (std::fabs(speed) < 1.0f) {
                speed = 0.0f;
            }
            velocity[axis] = speed;
        } else if (settings.inertia) {
            // The velocity decays before it moves the content, so this frame already travels at
            // the reduced speed.
            velocity[axis] = Decelerate(velocity[axis], settings.decelerationRate, dt);
            if (std::fabs(velocity[axis]) < 1.0f) {
                velocity[axis] = 0.0f;
            }
            result[axis] += velocity[axis] * dt;
        } else {
            velocity[axis] = 0.0f;
        }
    }
    if (settings.movementType == MovementType::Clamped) {
        // The content box still belongs to the starting position, hence the difference as delta.
        // Only the position is corrected; velocity keeps its value.
        result += CalculateOffset(view, content, settings, result - position);
    }
    return result;
}

float ScrollMechanics::Decelerate(float velocity, float decelerationRate, float dt)
{
    // The power makes the decay independent of frame rate. At a rate of 0.135, a velocity of 1000
    // falls to about 367 after half a second and 135 after a full one, however the time is split.
    return velocity * std::pow(decelerationRate, dt);
}

float ScrollMechanics::PageSnapStep(float current, float target, float progress, float& lastDistance, bool& finished)
{
    const float eased = current + (target - current) * std::clamp(progress, 0.0f, 1.0f);
    const float distance = std::fabs(target - current);
    finished = false;
    // The distance is taken from `current`, before this frame's easing. If the last distance was 5
    // and it is now 6, something has moved the content away, and the snap ends on the target at
    // once.
    if (lastDistance > 0.0f && distance > lastDistance) {
        finished = true;
    } else {
        lastDistance = distance;
        finished = distance < 0.1f;
    }
    return finished ? target : eased;
}

glm::vec2 ScrollMechanics::DragVelocity(const glm::vec2& velocity, const glm::vec2& position, const glm::vec2& previous,
                                        float dt)
{
    if (!(dt > 0.0f)) {
        return velocity;
    }
    const glm::vec2 measured = (position - previous) / dt;
    // At dt 0.02 the weight is 0.2, so a velocity of 0 with a measured 500 becomes 100. From 0.1
    // seconds on, the measured value replaces the old one entirely.
    return velocity + (measured - velocity) * std::clamp(dt * 10.0f, 0.0f, 1.0f);
}

glm::vec2 ScrollMechanics::WheelDelta(const glm::vec2& scrollDelta, bool horizontal, bool vertical)
{
    glm::vec2 delta(scrollDelta.x, -scrollDelta.y);
    // With only vertical enabled, a wheel input of (3, 1) becomes (3, -1) and then (0, 3): the
    // larger sideways part replaces y without being negated. When both axes are enabled or both
    // disabled, the delta passes through unchanged.
    if (vertical && !horizontal) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) {
            delta.y = delta.x;
        }
        delta.x = 0.0f;
    } else if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) {
            delta.x = delta.y;
        }
        delta.y = 0.0f;
    }
    return delta;
}

float ScrollMechanics::NormalizedPosition(const Bounds& view, const Bounds& content, RectAxis axis)
{
    const int i = AxisIndex(axis);
    const float contentSize = content.Size()[i];
    const float viewSize = view.Size()[i];
    const float viewMin = view.Min()[i];
    const float contentMin = content.Min()[i];
    // Also keeps the divisor below positive. Larger content is not clamped: a 300 long box
    // starting 50 before a view of 100 reads 50 / 200 = 0.25, and a pull past an edge reads below
    // 0 or above 1.
    if (contentSize <= viewSize) {
        return viewMin > contentMin ? 1.0f : 0.0f;
    }
    return (viewMin - contentMin) / (contentSize - viewSize);
}

float ScrollMechanics::LocalPositionForNormalized(const Bounds& view, const Bounds& content, RectAxis axis, float value,
                                                  float contentLocalPosition)
{
    const int i = AxisIndex(axis);
    const float hidden = content.Size()[i] - view.Size()[i];
    // Inverts NormalizedPosition for content larger than the view: value 0.25 with 200 hidden puts
    // the content's minimum edge 50 before the view's. The return line then shifts the local
    // position by the distance that edge has to travel.
    const float newMin = view.Min()[i] - value * hidden;
    return contentLocalPosition + newMin - content.Min()[i];
}

namespace {

// The average entry length of the content and the estimated length of the whole list; false for
// a list without bound or without items.
bool ListLengths(const Bounds& content, RectAxis axis, int itemTypeStart, int itemTypeEnd, int totalCount, float& entry,
                 float& whole)
{
    if (totalCount <= 0 || itemTypeStart >= itemTypeEnd) {
        return false;
    }
    // Entries 10 to 14 filling 250 units average 50, so a list of 100 is taken as 5000 long. The
    // estimate shifts as entries of other sizes come into the content.
    entry = content.Size()[AxisIndex(axis)] / static_cast<float>(itemTypeEnd - itemTypeStart);
    whole = entry * static_cast<float>(totalCount);
    return true;
}

}  // namespace

float ScrollMechanics::ListNormalizedPosition(const Bounds& view, const Bounds& content, RectAxis axis,
                                              int itemTypeStart, int itemTypeEnd, int totalCount)
{
    float entry = 0.0f;
    float whole = 0.0f;
    if (!ListLengths(content, axis, itemTypeStart, itemTypeEnd, totalCount, entry, whole)) {
        return 0.5f;
    }
    const float viewSize = view.Size()[AxisIndex(axis)];
    if (axis == RectAxis::Horizontal) {
        // The origin is where entry 0 would start. With entries of 50, a start index of 10 and
        // content beginning at -100, it is -600; a view of 1000 starting at 0 on a list of 5000
        // then reads 600 / 4000 = 0.15.
        const float origin = content.Min().x - entry * static_cast<float>(itemTypeStart);
        if (whole <= viewSize) {
            return view.Min().x > origin ? 1.0f : 0.0f;
        }
        return (view.Min().x - origin) / (whole - viewSize);
    }
    // With y up and entries running downwards, the entries before the content lie above it, so
    // their length is added to its top edge.
    const float origin = content.Max().y + entry * static_cast<float>(itemTypeStart);
    if (whole <= viewSize) {
        return origin > view.Max().y ? 1.0f : 0.0f;
    }
    return (origin - view.Max().y) / (whole - viewSize);
}

float ScrollMechanics::ListLocalPositionForNormalized(const Bounds& view, const Bounds& content, RectAxis axis,
                                                      float value, int itemTypeStart, int itemTypeEnd, int totalCount,
                                                      float contentLocalPosition)
{
    float entry = 0.0f;
    float whole = 0.0f;
    if (!ListLengths(content, axis, itemTypeStart, itemTypeEnd, totalCount, entry, whole)) {
        return contentLocalPosition;
    }
    const float start = static_cast<float>(itemTypeStart);
    if (axis == RectAxis::Horizontal) {
        // Solves the horizontal formula above for the origin that gives `value`, then moves the
        // content by the gap between that origin and the present one.
        return contentLocalPosition + view.Min().x - (whole - view.Size().x) * value -
               (content.Min().x - entry * start);
    }
    // The vertical counterpart: the bracket is how far the list's top edge lies above where
    // `value` wants it, and the content moves down by that much.
    return contentLocalPosition - (content.Max().y + entry * start - (whole - view.Size().y) * value - view.Max().y);
}

bool ScrollMechanics::ScrollingNeeded(const Bounds& view, const Bounds& content, RectAxis axis)
{
    const int i = AxisIndex(axis);
    // The slack absorbs rounding, so content of 100.005 in a view of 100 does not count as
    // scrollable.
    return content.Size()[i] > view.Size()[i] + 0.01f;
}

}  // namespace Engine::UI
