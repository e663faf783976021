/*
 * Stores hand-set layout sizes and asks for a layout rebuild when one really changes. The size
 * setters share one path that cleans the value, compares it and marks the rectangle; the ignore
 * flag and the priority do their own comparison.
 */
#include "engine/ui/LayoutElement.h"

#include <cmath>

#include "engine/ui/LayoutRebuilder.h"

namespace Engine::UI {

void LayoutElement::Set(float& field, float value)
{
    // Not a number would reach every size sum of the group; it reads as "no opinion".
    if (!std::isfinite(value)) {
        value = -1.0f;
    }
    // Compared after the cleaning above, so setting NaN on a field that already holds -1 causes no
    // rebuild.
    if (field == value) {
        return;
    }
    field = value;
    SetDirty();
}

void LayoutElement::SetIgnoreLayout(bool ignore)
{
    if (m_ignoreLayout != ignore) {
        m_ignoreLayout = ignore;
        SetDirty();
    }
}

void LayoutElement::SetMinWidth(float value)
{
    Set(m_minWidth, value);
}
void LayoutElement::SetMinHeight(float value)
{
    Set(m_minHeight, value);
}
void LayoutElement::SetPreferredWidth(float value)
{
    Set(m_preferredWidth, value);
}
void LayoutElement::SetPreferredHeight(float value)
{
    Set(m_preferredHeight, value);
}
void LayoutElement::SetFlexibleWidth(float value)
{
    Set(m_flexibleWidth, value);
}
void LayoutElement::SetFlexibleHeight(float value)
{
    Set(m_flexibleHeight, value);
}

void LayoutElement::SetLayoutPriority(int priority)
{
    if (m_layoutPriority != priority) {
        m_layoutPriority = priority;
        SetDirty();
    }
}

void LayoutElement::SetDirty()
{
    // There is no transform to ask before attachment; the value is kept, and enabling the element
    // marks the layout later.
    if (!IsAttached()) {
        return;
    }
    if (auto* rect = dynamic_cast<UiRect*>(&GetTransform())) {
        LayoutRebuilder::MarkLayoutForRebuild(*rect);
    }
}

}  // namespace Engine::UI
