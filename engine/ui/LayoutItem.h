#pragma once

namespace Engine::UI {

// Something on a UI rectangle's object that states sizes for layout. Layout calls the input
// passes first (all horizontal, children before parents; then all vertical), then reads the
// sizes. A negative size means "no opinion": the size queries skip it.
//
//   float width = Engine::UI::LayoutSizes::PreferredSize(rect, Engine::UI::RectAxis::Horizontal);
class LayoutItem {
public:
    virtual ~LayoutItem() = default;

    virtual void CalculateLayoutInputHorizontal() {}
    virtual void CalculateLayoutInputVertical() {}
    virtual float MinWidth() const { return -1.0f; }
    virtual float PreferredWidth() const { return -1.0f; }
    virtual float FlexibleWidth() const { return -1.0f; }
    virtual float MinHeight() const { return -1.0f; }
    virtual float PreferredHeight() const { return -1.0f; }
    virtual float FlexibleHeight() const { return -1.0f; }
    // Among the items of one object, the highest priority that states a size wins.
    virtual int LayoutPriority() const { return 0; }
};

}  // namespace Engine::UI
