/*
 * Describes the library's UI components to a component registry: type names, field names and, for
 * each field, the member or setter that takes the value. Plain data members are bound directly,
 * while other fields go through setters, with bounds where a range applies. References to other
 * objects take two steps, a read now and a setter call once the references are resolved. The
 * recycling lists share one template for their common fields, and the page and formation lists
 * append their own to the builder it returns. A static initialiser runs the whole registration for
 * the shared registry when the library is loaded.
 */
#include "udlib/ui/UiComponents.h"

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/FieldSetters.h"
#include "udlib/ui/CCUiScrollRect.h"
#include "udlib/ui/CCUiScrollbar.h"
#include "udlib/ui/CFormationLoopScrollRect.h"
#include "udlib/ui/CHorizontalLoopScrollRect.h"
#include "udlib/ui/CLoopVerticalScrollZeroSizeBar.h"
#include "udlib/ui/CPageProperty.h"
#include "udlib/ui/CPageVerticalLoopScrollRect.h"
#include "udlib/ui/CVerticalLoopScrollRect.h"

namespace UDLib::UI {

namespace {

using Engine::FieldInput;
using Engine::ObjectRef;
using Engine::FieldSetters::Enumeration;
using Engine::FieldSetters::Number;
using Engine::UI::UiRect;

// A reference field: resolved once the document's objects exist, then handed to the setter (so
// the setter's side effects, such as moving a scrollbar listener, run as for a call from code).
template <typename T, typename Target>
std::function<bool(T&, const FieldInput&, std::string&)> Reference(void (T::*setter)(Target*))
{
    // The returned function captures only the member pointer, so one instance serves every
    // component of type T; the component itself arrives as an argument.
    return [setter](T& component, const FieldInput& input, std::string& error) {
        // The reference lives on the heap because the callback below runs after this function may
        // have returned. The callback's copy of the shared pointer keeps it alive until then; a
        // local variable would be gone.
        auto staged = std::make_shared<ObjectRef<Target>>();
        // On a failed read no setter call is queued: the component keeps its former value, and the
        // reader's message goes back through `error`.
        if (!Engine::FieldCodec<ObjectRef<Target>>::Read(input, *staged, error)) {
            return false;
        }
        // Only the address is kept, so the component must still exist at the same place when the
        // references are resolved.
        T* target = &component;
        // Get() belongs inside the callback: called here, it would be asked before the reference
        // is resolved. The setter therefore runs later than those of plain fields, and must cope
        // with being called after them.
        input.AfterReferences([staged, target, setter] { (target->*setter)(staged->Get()); });
        return true;
    };
}

// The field names are the keys scene documents use, so renaming one here cuts it off from existing
// data even though the code still compiles.
void RegisterScrollbar(Engine::ComponentRegistry& registry)
{
    using Bar = CCUiScrollbar;
    // The cast pins SetDirection to the form that takes a single Direction, and the two
    // enumerators after it are the first and last accepted values. m_Size is given the bounds 0
    // and 1, whereas m_Value is given none here.
    registry.Register<Bar>("CCUiScrollbar")
        .Field("m_Interactable", &Bar::SetInteractable)
        .Field("m_HandleRect", Reference<Bar, UiRect>(&Bar::SetHandleRect))
        .Field("m_Direction",
               Enumeration<Bar, Bar::Direction>(static_cast<void (Bar::*)(Bar::Direction)>(&Bar::SetDirection),
                                                Bar::Direction::LeftToRight, Bar::Direction::TopToBottom))
        .Field("TargetScrollrect", &Bar::TargetScrollrect)
        .Field("m_Value", Number<Bar>(&Bar::SetValue))
        .Field("m_Size", Number<Bar>(&Bar::SetSize, 0.0f, 1.0f))
        .Field("m_NumberOfSteps", &Bar::SetNumberOfSteps);
}

void RegisterScrollRect(Engine::ComponentRegistry& registry)
{
    using Rect = CCUiScrollRect;
    // The scrollbar fields take a CCUiScrollbar, unlike the equally named fields of the recycling
    // lists, which take the engine's StandardScrollbar. Elasticity and deceleration rate have a
    // lower bound of 0; sensitivity and the spacings have none, so negative numbers are not ruled
    // out here.
    registry.Register<Rect>("CCUiScrollRect")
        .Field("m_Content", Reference<Rect, UiRect>(&Rect::SetContent))
        .Field("m_Horizontal", &Rect::SetHorizontal)
        .Field("m_Vertical", &Rect::SetVertical)
        .Field("m_MovementType", Enumeration<Rect, MovementType>(&Rect::SetMovementType, MovementType::Unrestricted,
                                                                 MovementType::Clamped))
        .Field("m_Elasticity", Number<Rect>(&Rect::SetElasticity, 0.0f))
        .Field("m_Inertia", &Rect::SetInertia)
        .Field("m_DecelerationRate", Number<Rect>(&Rect::SetDecelerationRate, 0.0f))
        .Field("m_ScrollSensitivity", Number<Rect>(&Rect::SetScrollSensitivity))
        .Field("m_Viewport", Reference<Rect, UiRect>(&Rect::SetViewport))
        .Field("m_HorizontalScrollbar", Reference<Rect, CCUiScrollbar>(&Rect::SetHorizontalScrollbar))
        .Field("m_VerticalScrollbar", Reference<Rect, CCUiScrollbar>(&Rect::SetVerticalScrollbar))
        .Field("m_HorizontalScrollbarVisibility",
               Enumeration<Rect, ScrollbarVisibility>(&Rect::SetHorizontalScrollbarVisibility,
                                                      ScrollbarVisibility::Permanent,
                                                      ScrollbarVisibility::AutoHideAndExpandViewport))
        .Field("m_VerticalScrollbarVisibility",
               Enumeration<Rect, ScrollbarVisibility>(&Rect::SetVerticalScrollbarVisibility,
                                                      ScrollbarVisibility::Permanent,
                                                      ScrollbarVisibility::AutoHideAndExpandViewport))
        .Field("m_HorizontalScrollbarSpacing", Number<Rect>(&Rect::SetHorizontalScrollbarSpacing))
        .Field("m_VerticalScrollbarSpacing", Number<Rect>(&Rect::SetVerticalScrollbarSpacing));
}

// The fields every recycling list shares. The lists also wire themselves from their children's
// names when they are created (templates, content, viewport, scrollbar), so a document may leave
// those references out.
template <typename List>
Engine::ComponentRegistry::TypeBuilder<List> RegisterLoopList(Engine::ComponentRegistry& registry, std::string typeName)
{
    using Engine::UI::StandardScrollbar;
    // The builder is kept in a variable so that it can be returned after the common fields are
    // added.
    auto builder = registry.Register<List>(std::move(typeName));
    // List is spelled out in each helper call for a reason: a pointer to an inherited setter has
    // the base class's type, and it converts to a List member pointer only when the template
    // arguments are given instead of deduced. The movement type accepts Unrestricted to Clamped,
    // that is 0 to 2, and the visibilities Permanent to AutoHideAndExpandViewport, also 0 to 2.
    builder.Field("itemTemplate", &List::itemTemplate)
        .Field("itemTemplates", &List::itemTemplates)
        .Field("isPageScrollMode", &List::isPageScrollMode)
        .Field("pageScrollDuration", &List::pageScrollDuration)
        .Field("totalCount", &List::totalCount)
        .Field("reverseDirection", &List::reverseDirection)
        .Field("rubberScale", Number<List>(&List::SetRubberScale, 0.0f))
        .Field("m_IsVerticalScrollbarRect", &List::m_IsVerticalScrollbarRect)
        .Field("m_IsHorizontalScrollbarRect", &List::m_IsHorizontalScrollbarRect)
        .Field("flexibleWidth", Number<List>(&List::SetFlexibleWidth))
        .Field("m_Content", Reference<List, UiRect>(&List::SetContent))
        .Field("m_MovementType", Enumeration<List, MovementType>(&List::SetMovementType, MovementType::Unrestricted,
                                                                 MovementType::Clamped))
        .Field("m_Elasticity", Number<List>(&List::SetElasticity, 0.0f))
        .Field("m_Inertia", &List::SetInertia)
        .Field("m_DecelerationRate", Number<List>(&List::SetDecelerationRate, 0.0f))
        .Field("m_ScrollSensitivity", Number<List>(&List::SetScrollSensitivity))
        .Field("m_Viewport", Reference<List, UiRect>(&List::SetViewport))
        .Field("m_HorizontalScrollbar", Reference<List, StandardScrollbar>(&List::SetHorizontalScrollbar))
        .Field("m_VerticalScrollbar", Reference<List, StandardScrollbar>(&List::SetVerticalScrollbar))
        .Field("m_HorizontalScrollbarVisibility",
               Enumeration<List, ScrollbarVisibility>(&List::SetHorizontalScrollbarVisibility,
                                                      ScrollbarVisibility::Permanent,
                                                      ScrollbarVisibility::AutoHideAndExpandViewport))
        .Field("m_VerticalScrollbarVisibility",
               Enumeration<List, ScrollbarVisibility>(&List::SetVerticalScrollbarVisibility,
                                                      ScrollbarVisibility::Permanent,
                                                      ScrollbarVisibility::AutoHideAndExpandViewport))
        .Field("m_HorizontalScrollbarSpacing", Number<List>(&List::SetHorizontalScrollbarSpacing))
        .Field("m_VerticalScrollbarSpacing", Number<List>(&List::SetVerticalScrollbarSpacing));
    // Callers may go on chaining Field on the result; what they add belongs to the same registered
    // type.
    return builder;
}

void RegisterLoopLists(Engine::ComponentRegistry& registry)
{
    // These three lists have no fields beyond the common ones, so the returned builder is dropped.
    RegisterLoopList<CVerticalLoopScrollRect>(registry, "CVerticalLoopScrollRect");
    RegisterLoopList<CHorizontalLoopScrollRect>(registry, "CHorizontalLoopScrollRect");
    RegisterLoopList<CLoopVerticalScrollZeroSizeBar>(registry, "CLoopVerticalScrollZeroSizeBar");
    using Pages = CPageVerticalLoopScrollRect;
    // Only the page list's references are added. Its current page is not a document field: it is
    // running state that starts at -1.
    RegisterLoopList<Pages>(registry, "CPageVerticalLoopScrollRect")
        .Field("itemTemplateTop", &Pages::itemTemplateTop)
        .Field("itemTemplateBottom", &Pages::itemTemplateBottom)
        .Field("pageScrollAnchor", &Pages::pageScrollAnchor);
    using Formation = CFormationLoopScrollRect;
    // The formation list continues the common builder in the same way, and its extra fields are
    // bound directly to members, without a setter or bounds.
    RegisterLoopList<Formation>(registry, "CFormationLoopScrollRect")
        .Field("ItemFormation", &Formation::ItemFormation)
        .Field("showHandleRectNum", &Formation::showHandleRectNum)
        .Field("firstObj", &Formation::firstObj)
        .Field("firstObj2Vec", &Formation::firstObj2Vec)
        .Field("firstObj2", &Formation::firstObj2)
        .Field("lastObj", &Formation::lastObj)
        .Field("lastObj2Vec", &Formation::lastObj2Vec)
        .Field("lastObj2", &Formation::lastObj2);
    // This component is not a list, so it registers directly and gets none of the common list
    // fields.
    registry.Register<CPageProperty>("CPageProperty").Field("pageIndex", &CPageProperty::pageIndex);
}

}  // namespace

// Works only on the registry it is handed, which lets a tool or test fill its own without touching
// the shared one. A new component needs its registration reached from here to be available in
// both.
void UiComponents::Register(Engine::ComponentRegistry& registry)
{
    RegisterScrollbar(registry);
    RegisterScrollRect(registry);
    RegisterLoopLists(registry);
}

namespace {

// Scene documents name these types as soon as the library is loaded (by the player or with a
// game module), so they are registered then, without a call every program would have to make.
const bool kRegistered = [] {
    // The lambda is called on the spot, so this runs while kRegistered is being initialised, and
    // true is stored only after Register has returned.
    UiComponents::Register(Engine::ComponentRegistry::Instance());
    return true;
}();

}  // namespace

// Reads a flag that is set during static initialisation. Called from another file's static
// initialiser that happens to run earlier, it still returns false.
bool UiComponents::RegisteredInShared()
{
    return kRegistered;
}

}  // namespace UDLib::UI
