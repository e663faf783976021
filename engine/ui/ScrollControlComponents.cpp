/*
 * Describes the scrollbar and scroll view to a ComponentRegistry by binding document field names
 * to the components' setters. Plain fields pass a setter directly, while the enumeration, number
 * and reference fields wrap it in a reader. References are read at once but applied later, when
 * the objects they point to exist. A static initializer runs the same registration on the shared
 * registry at load time.
 */
#include "engine/ui/ScrollControlComponents.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldSetters.h"
#include "engine/ui/StandardScrollView.h"
#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiRect.h"

namespace Engine::UI {

namespace {

using FieldSetters::Enumeration;
using FieldSetters::Number;

// A reference field: resolved once the document's objects exist, then handed to the setter.
template <typename T, typename Target>
std::function<bool(T&, const FieldInput&, std::string&)> Reference(void (T::*setter)(Target*))
{
    // The setter is captured by value because this function has returned long before a document
    // field is read.
    return [setter](T& component, const FieldInput& input, std::string& error) {
        // Shared ownership keeps the reference alive after this reader returns: the deferred
        // callback holds a copy of the pointer and reads through it later.
        auto staged = std::make_shared<ObjectRef<Target>>();
        // A failed read leaves before anything is queued, so the component's setter is not called
        // for that field.
        if (!FieldCodec<ObjectRef<Target>>::Read(input, *staged, error)) {
            return false;
        }
        // Only the address is captured, so the component must stay alive and in place until the
        // deferred callback has run.
        T* target = &component;
        input.AfterReferences([staged, target, setter] { (target->*setter)(staged->Get()); });
        return true;
    };
}

}  // namespace

void ScrollControlComponents::Register(ComponentRegistry& registry)
{
    using Bar = StandardScrollbar;
    // The cast on SetDirection selects the overload that takes just a ScrollbarDirection; without
    // it the member pointer would be ambiguous. The two enumerators after a setter are the first
    // and last of the accepted range, so a new enumerator placed outside them needs this call
    // changed too.
    registry.Register<Bar>("StandardScrollbar")
        .Field("interactable", &Bar::SetInteractable)
        .Field("handleRect", Reference<Bar, UiRect>(&Bar::SetHandleRect))
        .Field("direction",
               Enumeration<Bar, ScrollbarDirection>(static_cast<void (Bar::*)(ScrollbarDirection)>(&Bar::SetDirection),
                                                    ScrollbarDirection::LeftToRight, ScrollbarDirection::TopToBottom))
        .Field("value", &Bar::SetValue)
        .Field("size", &Bar::SetSize)
        .Field("numberOfSteps", &Bar::SetNumberOfSteps);

    using View = StandardScrollView;
    registry.Register<View>("StandardScrollView")
        .Field("content", Reference<View, UiRect>(&View::SetContent))
        .Field("horizontal", &View::SetHorizontal)
        .Field("vertical", &View::SetVertical)
        .Field("movementType", Enumeration<View, MovementType>(&View::SetMovementType, MovementType::Unrestricted,
                                                               MovementType::Clamped))
        .Field("elasticity", Number<View>(&View::SetElasticity, 0.0f))
        .Field("inertia", &View::SetInertia)
        .Field("decelerationRate", Number<View>(&View::SetDecelerationRate, 0.0f))
        .Field("scrollSensitivity", Number<View>(&View::SetScrollSensitivity))
        .Field("viewport", Reference<View, UiRect>(&View::SetViewport))
        .Field("horizontalScrollbar", Reference<View, StandardScrollbar>(&View::SetHorizontalScrollbar))
        .Field("verticalScrollbar", Reference<View, StandardScrollbar>(&View::SetVerticalScrollbar))
        .Field("horizontalScrollbarVisibility",
               Enumeration<View, ScrollbarVisibility>(&View::SetHorizontalScrollbarVisibility,
                                                      ScrollbarVisibility::Permanent,
                                                      ScrollbarVisibility::AutoHideAndExpandViewport))
        .Field("verticalScrollbarVisibility", Enumeration<View, ScrollbarVisibility>(
                                                  &View::SetVerticalScrollbarVisibility, ScrollbarVisibility::Permanent,
                                                  ScrollbarVisibility::AutoHideAndExpandViewport))
        .Field("horizontalScrollbarSpacing", Number<View>(&View::SetHorizontalScrollbarSpacing))
        .Field("verticalScrollbarSpacing", Number<View>(&View::SetVerticalScrollbarSpacing));
}

namespace {

// Scene documents may name these types as soon as the engine library is loaded.
const bool kRegistered = [] {
    // The constant exists for the side effect of its initializer. This runs during static
    // initialization, whose order across source files is unspecified, so Register and what it
    // calls must not rely on globals of other files being ready.
    ScrollControlComponents::Register(ComponentRegistry::Instance());
    return true;
}();

}  // namespace

}  // namespace Engine::UI
