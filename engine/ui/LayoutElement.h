#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/Component.h"
#include "engine/ui/LayoutItem.h"
#include "engine/ui/UiRect.h"

namespace Engine::UI {

// Sizes set by hand for a rectangle's layout, overriding what its other items say when its
// priority is higher (the default, 1, is above graphics and groups). A negative value leaves
// that size to the other items. IgnoreLayout takes the rectangle out of its parent group.
//
//   auto& element = item.AddComponent<Engine::UI::LayoutElement>();
//   element.SetPreferredHeight(40);
class LayoutElement : public Cloneable<LayoutElement, Behaviour>, public LayoutItem {
public:
    LayoutElement() = default;

    bool IgnoreLayout() const { return m_ignoreLayout; }
    void SetIgnoreLayout(bool ignore);
    float MinWidth() const override { return m_minWidth; }
    void SetMinWidth(float value);
    float MinHeight() const override { return m_minHeight; }
    void SetMinHeight(float value);
    float PreferredWidth() const override { return m_preferredWidth; }
    void SetPreferredWidth(float value);
    float PreferredHeight() const override { return m_preferredHeight; }
    void SetPreferredHeight(float value);
    float FlexibleWidth() const override { return m_flexibleWidth; }
    void SetFlexibleWidth(float value);
    float FlexibleHeight() const override { return m_flexibleHeight; }
    void SetFlexibleHeight(float value);
    int LayoutPriority() const override { return m_layoutPriority; }
    void SetLayoutPriority(int priority);

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }

private:
    void Set(float& field, float value);
    void SetDirty();

    bool m_ignoreLayout = false;
    float m_minWidth = -1.0f;
    float m_minHeight = -1.0f;
    float m_preferredWidth = -1.0f;
    float m_preferredHeight = -1.0f;
    float m_flexibleWidth = -1.0f;
    float m_flexibleHeight = -1.0f;
    int m_layoutPriority = 1;
};

}  // namespace Engine::UI
