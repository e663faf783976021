/*
 * Maps document fields to the setters of the UI rectangle and the layout components, checking
 * values on the way. Small factories build the field readers: each decodes the input, refuses a
 * bad value with an error text, and hands a good one to the component. Vector fields are checked
 * at once but set later, when the object tree is complete, while paddings are set during reading.
 * A static initializer at the end fills the shared registry.
 */
#include "engine/ui/LayoutComponents.h"

#include <cmath>
#include <functional>
#include <string>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldSetters.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LinearLayoutGroup.h"
#include "engine/ui/UiRect.h"

namespace Engine::UI {

namespace {

using FieldSetters::Enumeration;
using FieldSetters::Setter;

// A vector of finite numbers, set after the document's objects are assembled.
template <typename T, typename V>
Setter<T> Finite(void (T::*setter)(const V&))
{
    // Checking happens while the field is read, so a bad value is reported there and then, and
    // only the setter call is put off.
    return [setter](T& component, const FieldInput& input, std::string& error) {
        V value{};
        if (!FieldCodec<V>::Read(input, value, error)) {
            return false;
        }
        // Runs over the length of the vector type, so the same reader serves vectors of other
        // sizes. A single NaN or infinity refuses the whole value.
        for (int i = 0; i < V::length(); ++i) {
            if (!std::isfinite(value[i])) {
                error = "a component is not a finite number";
                return false;
            }
        }
        // Once the whole tree is built: a rectangle's anchored values mean its place in its final
        // parent, and children are attached to their parents after their fields are read.
        T* target = &component;
        // The value is captured by copy because the local is gone when the callback runs. The
        // component is captured by address, so it must still exist at that address by then.
        input.AfterReferences([target, setter, value] { (target->*setter)(value); });
        return true;
    };
}

template <typename T>
Setter<T> Padding()
{
    // Four numbers are read as floats and cut to whole pixels towards zero: 4.7 becomes 4 and -1.5
    // becomes -1. Negative paddings are accepted.
    return [](T& component, const FieldInput& input, std::string& error) {
        glm::vec4 value{};
        if (!FieldCodec<glm::vec4>::Read(input, value, error)) {
            return false;
        }
        for (int i = 0; i < 4; ++i) {
            // The limit of a million keeps the casts below within the int range, where a larger
            // float would be undefined. NaN needs its own test because it compares false with the
            // limit.
            if (!std::isfinite(value[i]) || std::fabs(value[i]) > 1.0e6f) {
                error = "a padding is not a number of pixels";
                return false;
            }
        }
        component.SetPadding(LayoutPadding{static_cast<int>(value.x), static_cast<int>(value.y),
                                           static_cast<int>(value.z), static_cast<int>(value.w)});
        return true;
    };
}

template <typename T>
Setter<T> Alignment()
{
    // Shared by the linear and grid groups, so both accept the same range of alignments. T must
    // offer SetChildAlignment, its own or inherited.
    return Enumeration<T, ChildAlignment>(&T::SetChildAlignment, ChildAlignment::UpperLeft, ChildAlignment::LowerRight);
}

}  // namespace

void LayoutComponents::Register(ComponentRegistry& registry)
{
    // Registered as a transform, not as an ordinary component, because the rectangle takes the
    // place of an object's transform. All five fields use the deferred setter, so none of them is
    // applied to a half-built tree.
    registry.RegisterTransform<UiRect>("UiRect")
        .Field("anchorMin", Finite<UiRect, glm::vec2>(&UiRect::SetAnchorMin))
        .Field("anchorMax", Finite<UiRect, glm::vec2>(&UiRect::SetAnchorMax))
        .Field("pivot", Finite<UiRect, glm::vec2>(&UiRect::SetPivot))
        .Field("sizeDelta", Finite<UiRect, glm::vec2>(&UiRect::SetSizeDelta))
        .Field("anchoredPosition", Finite<UiRect, glm::vec2>(&UiRect::SetAnchoredPosition));

    // The size fields need no finite check here: the setters turn a value that is not finite into
    // -1, which leaves the size to other items.
    registry.Register<LayoutElement>("LayoutElement")
        .Field("ignoreLayout", &LayoutElement::SetIgnoreLayout)
        .Field("minWidth", &LayoutElement::SetMinWidth)
        .Field("minHeight", &LayoutElement::SetMinHeight)
        .Field("preferredWidth", &LayoutElement::SetPreferredWidth)
        .Field("preferredHeight", &LayoutElement::SetPreferredHeight)
        .Field("flexibleWidth", &LayoutElement::SetFlexibleWidth)
        .Field("flexibleHeight", &LayoutElement::SetFlexibleHeight)
        .Field("layoutPriority", &LayoutElement::SetLayoutPriority);

    using Linear = LinearLayoutGroup;
    // Padding and alignment come from the shared readers above, and orientation is limited to the
    // two axes.
    registry.Register<Linear>("LinearLayoutGroup")
        .Field("padding", Padding<Linear>())
        .Field("childAlignment", Alignment<Linear>())
        .Field("orientation",
               Enumeration<Linear, RectAxis>(&Linear::SetOrientation, RectAxis::Horizontal, RectAxis::Vertical))
        .Field("spacing", &Linear::SetSpacing)
        .Field("childControlWidth", &Linear::SetChildControlWidth)
        .Field("childControlHeight", &Linear::SetChildControlHeight)
        .Field("childForceExpandWidth", &Linear::SetChildForceExpandWidth)
        .Field("childForceExpandHeight", &Linear::SetChildForceExpandHeight)
        .Field("reverseArrangement", &Linear::SetReverseArrangement);

    using Fitter = ContentSizeFitter;
    // Both axes take the same range of modes but are set independently, so a document can fit the
    // height and leave the width alone.
    registry.Register<Fitter>("ContentSizeFitter")
        .Field("horizontalFit",
               Enumeration<Fitter, FitMode>(&Fitter::SetHorizontalFit, FitMode::Unconstrained, FitMode::PreferredSize))
        .Field("verticalFit",
               Enumeration<Fitter, FitMode>(&Fitter::SetVerticalFit, FitMode::Unconstrained, FitMode::PreferredSize));

    using Grid = GridLayoutGroup;
    // Cell size and spacing arrive after the tree is built, the padding while fields are read. The
    // constraint count needs no range here, since its setter raises 0 or a negative number to 1.
    registry.Register<Grid>("GridLayoutGroup")
        .Field("padding", Padding<Grid>())
        .Field("childAlignment", Alignment<Grid>())
        .Field("cellSize", Finite<Grid, glm::vec2>(&Grid::SetCellSize))
        .Field("spacing", Finite<Grid, glm::vec2>(&Grid::SetSpacing))
        .Field("startCorner",
               Enumeration<Grid, GridCorner>(&Grid::SetStartCorner, GridCorner::UpperLeft, GridCorner::LowerRight))
        .Field("startAxis", Enumeration<Grid, RectAxis>(&Grid::SetStartAxis, RectAxis::Horizontal, RectAxis::Vertical))
        .Field("constraint", Enumeration<Grid, GridConstraint>(&Grid::SetConstraint, GridConstraint::Flexible,
                                                               GridConstraint::FixedRowCount))
        .Field("constraintCount", &Grid::SetConstraintCount);
}

namespace {

// Scene documents may name these types as soon as the engine library is loaded.
const bool kRegistered = [] {
    // Runs during static initialization, so Register must not rely on static objects of other
    // source files being ready.
    LayoutComponents::Register(ComponentRegistry::Instance());
    return true;
}();

}  // namespace

}  // namespace Engine::UI
