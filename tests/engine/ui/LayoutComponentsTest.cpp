/*
 * Reads a scene from JSON text and checks that UiRect transforms and layout components hold the
 * values written there, and that fields with a wrong type or an unlisted enum number are refused
 * one by one. Enum fields are written as integers, so the expectations also pin the number of the
 * enumerators used. A second test registers the same types in a separate registry and looks them
 * up by name. The fixture resets the shared player loop before and after a test.
 */
#include "engine/ui/LayoutComponents.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneDocument.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LinearLayoutGroup.h"

namespace {

using namespace Engine::UI;

class LayoutComponentsTest : public ::testing::Test {
protected:
    LayoutComponentsTest() { Engine::PlayerLoop::Instance().Reset(); }
    ~LayoutComponentsTest() override { Engine::PlayerLoop::Instance().Reset(); }
};

TEST_F(LayoutComponentsTest, DocumentsCarryRectanglesAndLayoutComponents)
{
    // The first tree is valid throughout. The "Bad" object holds four refused fields: a pivot with
    // a string in it, orientation 2, childAlignment 9 and constraint -1.
    Engine::SceneDocument document = Engine::SceneDocument::ReadScene(R"({"objects": [
        {"name": "Panel", "transform": {"type": "UiRect", "fields": {"sizeDelta": [300, 200]}},
         "components": [{"type": "LinearLayoutGroup", "fields": {"orientation": 1, "spacing": 8,
             "padding": [4, 5, 6, 7], "childAlignment": 4, "childControlWidth": true, "reverseArrangement": true}}],
         "children": [
            {"name": "Item", "transform": {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                 "pivot": [0, 1], "sizeDelta": [-10, -10], "anchoredPosition": [5, -5]}},
             "components": [{"type": "LayoutElement", "fields": {"preferredHeight": 40, "layoutPriority": 3}}]},
            {"name": "Grid", "transform": {"type": "UiRect"},
             "components": [{"type": "GridLayoutGroup", "fields": {"cellSize": [32, 32], "startCorner": 3,
                 "startAxis": 1, "constraint": 2, "constraintCount": 4}}]}
         ]},
        {"name": "Bad", "transform": {"type": "UiRect", "fields": {"pivot": [0, "x"]}},
         "components": [{"type": "LinearLayoutGroup", "fields": {"orientation": 2, "childAlignment": 9}},
                        {"type": "GridLayoutGroup", "fields": {"constraint": -1}}]}
    ]})");
    ASSERT_TRUE(document.Ok()) << document.ErrorText();

    Engine::SceneObject& panel = *document.Roots()[0];
    auto* panelRect = dynamic_cast<UiRect*>(&panel.GetTransform());
    ASSERT_NE(panelRect, nullptr);
    EXPECT_EQ(panelRect->RectSize(), glm::vec2(300, 200));
    const auto* column = panel.GetComponent<LinearLayoutGroup>();
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->Orientation(), RectAxis::Vertical);
    EXPECT_FLOAT_EQ(column->Spacing(), 8.0f);
    // The four numbers are left, right, top and bottom, in the same order as the document's array.
    EXPECT_EQ(column->Padding(), (LayoutPadding{4, 5, 6, 7}));
    EXPECT_EQ(column->GetChildAlignment(), ChildAlignment::MiddleCenter);
    EXPECT_TRUE(column->ChildControlWidth());
    EXPECT_TRUE(column->ReverseArrangement());

    auto* item = dynamic_cast<UiRect*>(panelRect->Find("Item"));
    ASSERT_NE(item, nullptr);
    // The anchors stretch the item over its 300x200 parent and sizeDelta is added to that, so -10
    // on both axes leaves 290x190.
    EXPECT_EQ(item->RectSize(), glm::vec2(290, 190));
    EXPECT_EQ(item->Pivot(), glm::vec2(0, 1));
    EXPECT_EQ(item->AnchoredPosition(), glm::vec2(5, -5));
    const auto* element = item->Owner().GetComponent<LayoutElement>();
    ASSERT_NE(element, nullptr);
    EXPECT_FLOAT_EQ(element->PreferredHeight(), 40.0f);
    EXPECT_EQ(element->LayoutPriority(), 3);

    const auto* grid = panelRect->Find("Grid")->Owner().GetComponent<GridLayoutGroup>();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->CellSize(), glm::vec2(32, 32));
    EXPECT_EQ(grid->StartCorner(), GridCorner::LowerRight);
    EXPECT_EQ(grid->StartAxis(), RectAxis::Vertical);
    EXPECT_EQ(grid->Constraint(), GridConstraint::FixedRowCount);
    EXPECT_EQ(grid->ConstraintCount(), 4);

    // Each refused field is skipped and leaves its default.
    EXPECT_EQ(document.SkippedCount(), 4u);
    Engine::SceneObject& bad = *document.Roots()[1];
    // One bad element refuses the whole vector. The valid 0 in front of "x" is not kept, so both
    // parts stay at 0.5.
    EXPECT_EQ(dynamic_cast<UiRect&>(bad.GetTransform()).Pivot(), glm::vec2(0.5f));
    EXPECT_EQ(bad.GetComponent<LinearLayoutGroup>()->Orientation(), RectAxis::Horizontal);
    EXPECT_EQ(bad.GetComponent<LinearLayoutGroup>()->GetChildAlignment(), ChildAlignment::UpperLeft);
    EXPECT_EQ(bad.GetComponent<GridLayoutGroup>()->Constraint(), GridConstraint::Flexible);
}

TEST_F(LayoutComponentsTest, AnotherRegistryCanTakeTheTypes)
{
    // This registry starts apart from the one the document reader uses, so the types must be
    // registered here before Find can return them.
    Engine::ComponentRegistry registry;
    LayoutComponents::Register(registry);
    const Engine::ComponentRegistry::TypeEntry* rect = registry.Find("UiRect");
    ASSERT_NE(rect, nullptr);
    EXPECT_TRUE(rect->isTransform);
    EXPECT_EQ(rect->fields.count("anchoredPosition"), 1u);
    EXPECT_NE(registry.Find("LayoutElement"), nullptr);
    EXPECT_NE(registry.Find("GridLayoutGroup"), nullptr);
}

}  // namespace
