#include "udlib/ui/UiComponents.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneDocument.h"
#include "engine/ui/UiRect.h"
#include "udlib/ui/CCUiScrollRect.h"
#include "udlib/ui/CCUiScrollbar.h"

namespace {

using UDLib::UI::CCUiScrollbar;
using UDLib::UI::CCUiScrollRect;
using UDLib::UI::MovementType;
using UDLib::UI::ScrollbarVisibility;

class UiComponentsTest : public ::testing::Test {
protected:
    UiComponentsTest() { Engine::PlayerLoop::Instance().Reset(); }
    ~UiComponentsTest() override { Engine::PlayerLoop::Instance().Reset(); }
};

TEST_F(UiComponentsTest, ADocumentPlacesAScrollRectWithItsViewportContentAndScrollbar)
{
    Engine::SceneDocument document = Engine::SceneDocument::ReadScene(R"({"objects": [
        {"name": "List", "transform": {"type": "UiRect", "fields": {"sizeDelta": [200, 200]}},
         "components": [{"type": "CCUiScrollRect", "fields": {
            "m_Content": "List/Viewport/Content", "m_Viewport": "List/Viewport",
            "m_VerticalScrollbar": "List/Bar", "m_Horizontal": false, "m_MovementType": 2,
            "m_Elasticity": 0.25, "m_Inertia": false, "m_DecelerationRate": 0.5, "m_ScrollSensitivity": 12,
            "m_VerticalScrollbarVisibility": 2, "m_VerticalScrollbarSpacing": 4}}],
         "children": [
            {"name": "Viewport", "transform": {"type": "UiRect"},
             "children": [{"name": "Content", "transform": {"type": "UiRect"}}]},
            {"name": "Bar", "transform": {"type": "UiRect"},
             "components": [{"type": "CCUiScrollbar", "fields": {
                "m_HandleRect": "List/Bar/Handle", "m_Direction": 3, "m_Size": 0.25, "m_Value": 0.375,
                "m_NumberOfSteps": 5, "m_Interactable": false, "TargetScrollrect": "List"}}],
             "children": [{"name": "Handle", "transform": {"type": "UiRect"}}]}]},
        {"name": "Bad", "components": [{"type": "CCUiScrollRect", "fields": {
            "m_MovementType": 7, "m_Elasticity": -1, "m_HorizontalScrollbarVisibility": -1}},
            {"type": "CCUiScrollbar", "fields": {"m_Direction": 4, "m_Size": 2}}]}
    ]})");
    ASSERT_TRUE(document.Ok()) << document.ErrorText();

    Engine::SceneObject& list = *document.Roots()[0];
    const auto* scroll = list.GetComponent<CCUiScrollRect>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_NE(scroll->content(), nullptr);
    EXPECT_EQ(scroll->content()->Owner().Name(), "Content");
    ASSERT_NE(scroll->viewport(), nullptr);
    EXPECT_EQ(scroll->viewport()->Owner().Name(), "Viewport");
    const auto* bar = list.Children()[1]->GetComponent<CCUiScrollbar>();
    EXPECT_EQ(scroll->verticalScrollbar(), bar);
    EXPECT_FALSE(scroll->horizontal());
    EXPECT_EQ(scroll->movementType(), MovementType::Clamped);
    EXPECT_FLOAT_EQ(scroll->elasticity(), 0.25f);
    EXPECT_FALSE(scroll->inertia());
    EXPECT_FLOAT_EQ(scroll->decelerationRate(), 0.5f);
    EXPECT_FLOAT_EQ(scroll->scrollSensitivity(), 12.0f);
    EXPECT_EQ(scroll->verticalScrollbarVisibility(), ScrollbarVisibility::AutoHideAndExpandViewport);
    EXPECT_FLOAT_EQ(scroll->verticalScrollbarSpacing(), 4.0f);

    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->handleRect(), nullptr);
    EXPECT_EQ(bar->handleRect()->Owner().Name(), "Handle");
    EXPECT_EQ(bar->direction(), CCUiScrollbar::Direction::TopToBottom);
    EXPECT_FLOAT_EQ(bar->size(), 0.25f);
    EXPECT_EQ(bar->numberOfSteps(), 5);
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    EXPECT_FALSE(bar->Interactable());
    EXPECT_EQ(bar->TargetScrollrect.Get(), scroll);

    // Each refused field is skipped; the components keep their defaults there.
    EXPECT_EQ(document.SkippedCount(), 5u);
    const auto* bad = document.Roots()[1]->GetComponent<CCUiScrollRect>();
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->movementType(), MovementType::Elastic);
    EXPECT_FLOAT_EQ(bad->elasticity(), 0.1f);
    EXPECT_EQ(bad->horizontalScrollbarVisibility(), ScrollbarVisibility::Permanent);
    const auto* badBar = document.Roots()[1]->GetComponent<CCUiScrollbar>();
    EXPECT_EQ(badBar->direction(), CCUiScrollbar::Direction::LeftToRight);
    EXPECT_EQ(badBar->size(), 0.0f);
}

TEST_F(UiComponentsTest, AnotherRegistryCanTakeTheTypes)
{
    Engine::ComponentRegistry registry;
    UDLib::UI::UiComponents::Register(registry);
    const Engine::ComponentRegistry::TypeEntry* scroll = registry.Find("CCUiScrollRect");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->fields.count("m_VerticalScrollbar"), 1u);
    EXPECT_NE(registry.Find("CCUiScrollbar"), nullptr);
    // Loading the library registered them in the shared registry already.
    EXPECT_TRUE(UDLib::UI::UiComponents::RegisteredInShared());
    EXPECT_NE(Engine::ComponentRegistry::Shared().Find("CCUiScrollRect"), nullptr);
}

}  // namespace
