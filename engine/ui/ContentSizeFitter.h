#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/DrivenRectProperties.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/UiRect.h"

namespace Engine::UI {

// What a content size fitter makes of its rectangle's size on one axis.
enum class FitMode : int {
    Unconstrained = 0,  // the size is left alone
    MinSize = 1,        // the rectangle's minimum layout size
    PreferredSize = 2,  // its preferred layout size (a layout group's children and spacing)
};

// Sizes its own rectangle from the layout sizes of its object (typically a layout group's totals),
// so a list's content grows and shrinks with its children. It runs in the layout pass of its
// rectangle, before the other controllers of its object that come after it: add it before the
// layout group.
//
//   auto& fitter = content.AddComponent<Engine::UI::ContentSizeFitter>();
//   fitter.SetVerticalFit(Engine::UI::FitMode::PreferredSize);
//   content.AddComponent<Engine::UI::LinearLayoutGroup>().SetOrientation(Engine::UI::RectAxis::Vertical);
class ContentSizeFitter : public Cloneable<ContentSizeFitter, Behaviour>, public LayoutController {
public:
    ContentSizeFitter() = default;
    ContentSizeFitter(const ContentSizeFitter& other);

    FitMode HorizontalFit() const { return m_fit[0]; }
    void SetHorizontalFit(FitMode mode);
    FitMode VerticalFit() const { return m_fit[1]; }
    void SetVerticalFit(FitMode mode);
    // The size delta this fitter drives.
    const DrivenRectProperties& Tracker() const { return m_tracker; }

    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    UiRect* Rect() const;
    void FitAlong(RectAxis axis);
    void SetDirty();

    FitMode m_fit[2] = {FitMode::Unconstrained, FitMode::Unconstrained};
    DrivenRectProperties m_tracker;
};

}  // namespace Engine::UI
