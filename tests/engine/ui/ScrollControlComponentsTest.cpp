/*
 * Reads scroll views and scrollbars from a JSON scene and checks that their fields arrive, that
 * enum numbers map to the expected enumerators, and that values out of range are refused while the
 * component itself is still created. A second test registers the two types in a separate registry.
 * The fixture resets the shared player loop before and after a test.
 */
#include "engine/ui/ScrollControlComponents.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneDocument.h"
#include "engine/ui/StandardScrollView.h"
#include "engine/ui/StandardScrollbar.h"

namespace {

using namespace Engine::UI;

class ScrollControlComponentsTest : public ::testing::Test {
protected:
    ScrollControlComponentsTest() { Engine::PlayerLoop::Instance().Reset(); }
    ~ScrollControlComponentsTest() override { Engine::PlayerLoop::Instance().Reset(); }
};

TEST_F(ScrollControlComponentsTest, DocumentsSetTheControlsFieldsAndRefuseValuesOutOfRange)
{
    // The "Bad" object holds the four refused fields: movementType 7, elasticity -1,
    // horizontalScrollbarVisibility -1 and direction 4. The null content of "List" is a valid
    // empty reference and is not counted as skipped.
    Engine::SceneDocument document = Engine::SceneDocument::ReadScene(R"({"objects": [
        {"name": "List", "components": [{"type": "StandardScrollView", "fields": {
            "horizontal": false, "movementType": 2, "elasticity": 0.25, "inertia": false,
            "decelerationRate": 0.5, "scrollSensitivity": 12, "verticalScrollbarVisibility": 1,
            "verticalScrollbarSpacing": 4, "content": null}}]},
        {"name": "Bar", "components": [{"type": "StandardScrollbar", "fields": {
            "direction": 3, "size": 0.25, "numberOfSteps": 5, "value": 0.375, "interactable": false}}]},
        {"name": "Bad", "components": [{"type": "StandardScrollView", "fields": {
            "movementType": 7, "elasticity": -1, "horizontalScrollbarVisibility": -1}},
            {"type": "StandardScrollbar", "fields": {"direction": 4}}]}
    ]})");
    ASSERT_TRUE(document.Ok()) << document.ErrorText();

    const auto* view = document.Roots()[0]->GetComponent<StandardScrollView>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->Horizontal());
    // The number 2 selects Clamped. The default is Elastic, as the refused field further down
    // shows, so this result can only come from the document.
    EXPECT_EQ(view->GetMovementType(), MovementType::Clamped);
    EXPECT_FLOAT_EQ(view->Elasticity(), 0.25f);
    EXPECT_FALSE(view->Inertia());
    EXPECT_FLOAT_EQ(view->DecelerationRate(), 0.5f);
    EXPECT_FLOAT_EQ(view->ScrollSensitivity(), 12.0f);
    EXPECT_EQ(view->VerticalScrollbarVisibility(), ScrollbarVisibility::AutoHide);
    EXPECT_FLOAT_EQ(view->VerticalScrollbarSpacing(), 4.0f);
    EXPECT_EQ(view->Content(), nullptr);

    const auto* bar = document.Roots()[1]->GetComponent<StandardScrollbar>();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Direction(), ScrollbarDirection::TopToBottom);
    EXPECT_FLOAT_EQ(bar->Size(), 0.25f);
    EXPECT_EQ(bar->NumberOfSteps(), 5);
    // Five steps allow the values 0, 0.25, 0.5, 0.75 and 1. The written 0.375 lies halfway between
    // two of them, at 1.5 steps, and goes to the upper one.
    EXPECT_FLOAT_EQ(bar->Value(), 0.5f);
    EXPECT_FALSE(bar->Interactable());

    // Each refused field is skipped; the components keep their defaults there.
    EXPECT_EQ(document.SkippedCount(), 4u);
    const auto* bad = document.Roots()[2]->GetComponent<StandardScrollView>();
    // A refused field does not cost the object its component, so the view must exist before its
    // defaults can be compared.
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->GetMovementType(), MovementType::Elastic);
    EXPECT_FLOAT_EQ(bad->Elasticity(), 0.1f);
    EXPECT_EQ(bad->HorizontalScrollbarVisibility(), ScrollbarVisibility::Permanent);
    EXPECT_EQ(document.Roots()[2]->GetComponent<StandardScrollbar>()->Direction(), ScrollbarDirection::LeftToRight);
}

TEST_F(ScrollControlComponentsTest, AnotherRegistryCanTakeTheTypes)
{
    Engine::ComponentRegistry registry;
    ScrollControlComponents::Register(registry);
    const Engine::ComponentRegistry::TypeEntry* view = registry.Find("StandardScrollView");
    ASSERT_NE(view, nullptr);
    // The scrollbar reference is a registered field too, though the document above does not set
    // it.
    EXPECT_EQ(view->fields.count("verticalScrollbar"), 1u);
    EXPECT_NE(registry.Find("StandardScrollbar"), nullptr);
}

}  // namespace
