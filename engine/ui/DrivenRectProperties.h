#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace Engine::UI {

class UiRect;

// The properties of a rectangle that a component sets itself (a group sizes its children, a
// scrollbar its handle), as a bit mask.
enum class DrivenProperty : std::uint32_t {
    None = 0,
    AnchoredPositionX = 1u << 0,
    AnchoredPositionY = 1u << 1,
    AnchorMinX = 1u << 2,
    AnchorMinY = 1u << 3,
    AnchorMaxX = 1u << 4,
    AnchorMaxY = 1u << 5,
    SizeDeltaX = 1u << 6,
    SizeDeltaY = 1u << 7,
    PivotX = 1u << 8,
    PivotY = 1u << 9,
};

constexpr DrivenProperty operator|(DrivenProperty a, DrivenProperty b)
{
    return static_cast<DrivenProperty>(static_cast<std::uint32_t>(a) | static_cast<std::uint32_t>(b));
}
constexpr bool Has(DrivenProperty mask, DrivenProperty bit)
{
    return (static_cast<std::uint32_t>(mask) & static_cast<std::uint32_t>(bit)) != 0;
}

// A component's record of the rectangles and properties it drives, so tools know which values
// are not the author's. Adding a rectangle again merges the masks; Clear forgets them all.
//
//   m_tracker.Clear();
//   m_tracker.Add(childRect, DrivenProperty::AnchoredPositionX | DrivenProperty::SizeDeltaX);
class DrivenRectProperties {
public:
    void Add(const UiRect& rect, DrivenProperty properties);
    void Clear() { m_entries.clear(); }
    // The mask recorded for the rectangle (None when absent).
    DrivenProperty PropertiesOf(const UiRect& rect) const;
    std::size_t Count() const { return m_entries.size(); }

private:
    std::vector<std::pair<const UiRect*, DrivenProperty>> m_entries;
};

}  // namespace Engine::UI
