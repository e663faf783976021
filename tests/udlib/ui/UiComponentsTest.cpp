/*
 * Checks that the UI components can be created from scene documents, with fields set by name and
 * references resolved by path. The first fixture reads a scroll rect and a scrollbar, including
 * fields that must be refused, and registers the types in a separate registry. The second builds
 * documents for two kinds of loop list, loads them as the active scene, and follows them from
 * child name wiring through editor fields to filling with items. Callbacks are not part of a
 * document, so that test assigns them after loading and before it refills the lists.
 */
#include "udlib/ui/UiComponents.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneDocument.h"
#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "tests/udlib/ui/support/LoopListFixture.h"
#include "udlib/ui/CCUiScrollRect.h"
#include "udlib/ui/CCUiScrollbar.h"
#include "udlib/ui/CFormationLoopScrollRect.h"

namespace {

using UDLib::UI::CCUiScrollbar;
using UDLib::UI::CCUiScrollRect;
using UDLib::UI::MovementType;
using UDLib::UI::ScrollbarVisibility;

// The player loop is a single shared instance, so it is reset on both sides of each test to keep
// one test's state out of the next.
class UiComponentsTest : public ::testing::Test {
protected:
    UiComponentsTest() { Engine::PlayerLoop::Instance().Reset(); }
    ~UiComponentsTest() override { Engine::PlayerLoop::Instance().Reset(); }
};

TEST_F(UiComponentsTest, ADocumentPlacesAScrollRectWithItsViewportContentAndScrollbar)
{
    // References are paths that start at a root object, and they may point forwards or back: the
    // list names its children before they are declared, and the bar names the list that holds it.
    // Enumerations are written as numbers, so movement type 2 is read as Clamped and direction 3
    // as TopToBottom. The second root, Bad, consists of values outside their allowed ranges.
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
    // Children keep the document's order, Viewport first and Bar second, so index 1 is the bar.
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
    // Five steps allow the values 0, 0.25, 0.5, 0.75 and 1. The document's 0.375 is 1.5 intervals
    // of 0.25, which rounds to 2 and gives 0.5.
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    EXPECT_FALSE(bar->Interactable());
    EXPECT_EQ(bar->TargetScrollrect.Get(), scroll);

    // Each refused field is skipped; the components keep their defaults there.
    EXPECT_EQ(document.SkippedCount(), 5u);
    // The five skipped fields are movement type 7, elasticity -1 and scrollbar visibility -1 on
    // the scroll rect, and direction 4 and size 2 on the scrollbar. Refusing a field does not stop
    // its component from being created.
    const auto* bad = document.Roots()[1]->GetComponent<CCUiScrollRect>();
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->movementType(), MovementType::Elastic);
    EXPECT_FLOAT_EQ(bad->elasticity(), 0.1f);
    EXPECT_EQ(bad->horizontalScrollbarVisibility(), ScrollbarVisibility::Permanent);
    const auto* badBar = document.Roots()[1]->GetComponent<CCUiScrollbar>();
    EXPECT_EQ(badBar->direction(), CCUiScrollbar::Direction::LeftToRight);
    // A size of 2 is refused as a whole and not clamped, so the bar shows the default 0 and not 1.
    EXPECT_EQ(badBar->size(), 0.0f);
}

TEST_F(UiComponentsTest, AnotherRegistryCanTakeTheTypes)
{
    // A fresh registry knows neither type, so what is found below can only have come from the
    // Register call.
    Engine::ComponentRegistry registry;
    UDLib::UI::UiComponents::Register(registry);
    const Engine::ComponentRegistry::TypeEntry* scroll = registry.Find("CCUiScrollRect");
    ASSERT_NE(scroll, nullptr);
    // Fields are keyed by the name used in documents, with its m_ prefix, and not by the
    // accessor's name.
    EXPECT_EQ(scroll->fields.count("m_VerticalScrollbar"), 1u);
    EXPECT_NE(registry.Find("CCUiScrollbar"), nullptr);
    // Loading the library registered them in the shared registry already.
    EXPECT_TRUE(UDLib::UI::UiComponents::RegisteredInShared());
    EXPECT_NE(Engine::ComponentRegistry::Instance().Find("CCUiScrollRect"), nullptr);
}

}  // namespace

namespace {

using Engine::SceneObject;
using UDLib::UI::CFormationLoopScrollRect;
using UDLib::UI::CLoopScrollRect;

// Lists placed the way a scene or bundle places them: read from a document through the shared
// registry, then started by loading the scene.
class LoopListDocumentTest : public UDLib::UI::Testing::LoopListFixture {
protected:
    // A list object named `name` of type `type` with `fields`, 500 x 200 at (250, 100), wired by
    // its children's names: Template (holding Visual), _Template2, ViewPort holding Content (a
    // horizontal group and a size fitter) and Scb (a scrollbar with a handle and a "num" label).
    static std::string ListObject(const std::string& name, const std::string& type, const std::string& fields)
    {
        // All three item objects share this text, so each is 100 wide and 200 high, and five of
        // them span the 500-wide viewport.
        const std::string item = R"("transform": {"type": "UiRect", "fields": {"sizeDelta": [100, 200]}},
            "components": [{"type": "LayoutElement", "fields": {"preferredWidth": 100, "preferredHeight": 200}}])";
        // The pieces are joined into one JSON object, so the fields argument has to be a complete
        // JSON object itself. The handle reference starts with the list's own name, for example
        // Row/Scb/Handle, which is why two lists in one document need different names. ViewPort is
        // stretched over its parent by its anchors and a zero sizeDelta, so it takes the list's
        // full 500 x 200.
        return R"({"name": ")" + name + R"(", "transform": {"type": "UiRect", "fields": {"sizeDelta": [500, 200],
                   "anchoredPosition": [250, 100]}},
             "components": [{"type": ")" +
               type + R"(", "fields": )" + fields + R"(}],
             "children": [
                {"name": "Template", )" +
               item + R"(, "children": [{"name": "Visual", "transform": {"type": "UiRect"}}]},
                {"name": "_Template2", )" +
               item + R"(},
                {"name": "Formation", )" +
               item + R"(, "children": [{"name": "Visual", "transform": {"type": "UiRect"}}]},
                {"name": "ViewPort", "transform": {"type": "UiRect", "fields": {"anchorMin": [0, 0], "anchorMax": [1, 1],
                   "sizeDelta": [0, 0]}},
                 "children": [{"name": "Content", "transform": {"type": "UiRect", "fields": {"anchorMin": [0, 0],
                     "anchorMax": [0, 1], "pivot": [0, 0.5], "sizeDelta": [0, 0]}},
                   "components": [{"type": "ContentSizeFitter", "fields": {"horizontalFit": 2}},
                                  {"type": "LinearLayoutGroup", "fields": {"orientation": 0, "childControlWidth": true,
                                    "childControlHeight": true, "childForceExpandHeight": true}}]}]},
                {"name": "Scb", "transform": {"type": "UiRect"},
                 "components": [{"type": "StandardScrollbar", "fields": {"handleRect": ")" +
               name + R"(/Scb/Handle"}}],
                 "children": [{"name": "Handle", "transform": {"type": "UiRect"}},
                              {"name": "num", "transform": {"type": "UiRect"}, "components": [{"type": "UiText"}]}]}]})";
    }
};

TEST_F(LoopListDocumentTest, ADocumentPlacesTheListsWiredByTheirChildrenNamesWithTheirEditorFields)
{
    // These are roots of their own, placed outside the lists, and the Team list refers to them by
    // plain name as the docking points for its end items.
    const std::string markers = R"(
        {"name": "F2", "transform": {"type": "UiRect", "fields": {"anchoredPosition": [-100, 400]}}},
        {"name": "F2Vec", "transform": {"type": "UiRect", "fields": {"anchoredPosition": [100, 400]}}},
        {"name": "F1", "transform": {"type": "UiRect", "fields": {"anchoredPosition": [200, 400]}}},
        {"name": "L1", "transform": {"type": "UiRect", "fields": {"anchoredPosition": [300, 400]}}},
        {"name": "L2Vec", "transform": {"type": "UiRect", "fields": {"anchoredPosition": [400, 400]}}},
        {"name": "L2", "transform": {"type": "UiRect", "fields": {"anchoredPosition": [600, 400]}}})";
    const std::string text = R"({"name": "Lists", "objects": [)" +
                             ListObject("Row", "CHorizontalLoopScrollRect",
                                        R"({"totalCount": 30, "rubberScale": 0.5, "m_MovementType": 2,
                                            "m_Inertia": false, "reverseDirection": false, "flexibleWidth": 3})") +
                             "," +
                             ListObject("Team", "CFormationLoopScrollRect",
                                        R"({"totalCount": 12, "ItemFormation": "Team/Formation",
                                            "showHandleRectNum": 4, "firstObj": "F1", "firstObj2Vec": "F2Vec",
                                            "firstObj2": "F2", "lastObj": "L1", "lastObj2Vec": "L2Vec",
                                            "lastObj2": "L2"})") +
                             "," + markers + "]}";
    Engine::SceneDocument document = Engine::SceneDocument::ReadScene(text);
    ASSERT_TRUE(document.Ok()) << document.ErrorText();
    // A count of 0 shows that every field name and value used for both lists was accepted; a
    // misspelt field would otherwise just leave a default behind.
    EXPECT_EQ(document.SkippedCount(), 0u);
    Engine::SceneManager::Instance().ReplaceActiveScene(document.TakeScene("Lists"));
    // The fixture made its event system before the active scene was replaced, so a new one is
    // created in the loaded scene and the pointer is moved to it.
    m_events = &SceneObject::Create("EventSystem").AddComponent<Engine::UI::UiEventSystem>();

    struct Case {
        const char* object;
        const char* firstTemplate;  // the item template after creation
    };
    // Row keeps the first template found by name. Team names ItemFormation in its fields, and that
    // object takes over as the item template without being added to itemTemplates, which still
    // holds two.
    for (const Case& c : {Case{"Row", "Template"}, Case{"Team", "Formation"}}) {
        SCOPED_TRACE(c.object);
        SceneObject* object = SceneObject::Find(c.object);
        ASSERT_NE(object, nullptr);
        auto* list = object->GetComponent<CLoopScrollRect>();
        ASSERT_NE(list, nullptr);
        // The Formation child does not count here, since its name is not one of the template
        // names.
        ASSERT_EQ(list->itemTemplates.size(), 2u);  // Template, _Template2
        EXPECT_EQ(list->itemTemplates[1]->Name(), "_Template2");
        ASSERT_NE(list->itemTemplate.Get(), nullptr);
        EXPECT_EQ(list->itemTemplate->Name(), c.firstTemplate);
        ASSERT_NE(list->Viewport(), nullptr);
        EXPECT_EQ(list->Viewport()->Owner().Name(), "ViewPort");
        ASSERT_NE(list->Content(), nullptr);
        EXPECT_EQ(list->Content()->Owner().Name(), "Content");
        ASSERT_NE(list->HorizontalScrollbar(), nullptr);
        EXPECT_EQ(list->HorizontalScrollbar()->Owner().Name(), "Scb");
        EXPECT_EQ(list->HorizontalScrollbarVisibility(), Engine::UI::ScrollbarVisibility::AutoHide);
        // A horizontal list has the sign +1, where a vertical one has -1.
        EXPECT_EQ(list->directionSign, 1);
    }
    // From here on the values are those given in each list's fields, which shows that the wiring
    // by name did not overwrite them.
    auto* row = SceneObject::Find("Row")->GetComponent<CLoopScrollRect>();
    EXPECT_EQ(row->totalCount, 30);
    EXPECT_FLOAT_EQ(row->rubberScale(), 0.5f);
    EXPECT_EQ(row->GetMovementType(), Engine::UI::MovementType::Clamped);
    EXPECT_FALSE(row->Inertia());
    EXPECT_FLOAT_EQ(row->flexibleWidth(), 3.0f);

    auto* team = SceneObject::Find("Team")->GetComponent<CFormationLoopScrollRect>();
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(team->showHandleRectNum, 4);
    ASSERT_NE(team->CounterLabel(), nullptr);
    // The label is found by its name below the scrollbar; no field in the document refers to it.
    EXPECT_EQ(team->CounterLabel()->Owner().Name(), "num");
    ASSERT_NE(team->firstObj2.Get(), nullptr);
    EXPECT_EQ(team->firstObj2->Owner().Name(), "F2");
    EXPECT_EQ(team->lastObj2Vec->Owner().Name(), "L2Vec");

    // Both fill and scroll as placed; the formation list docks its end items' visuals.
    Frame();
    // The frame before this loop lets both lists start, which has to happen before RefillCells can
    // take items from the pool. The cast gives both entries the same base pointer type, as the
    // braced list requires.
    for (CLoopScrollRect* list : {row, static_cast<CLoopScrollRect*>(team)}) {
        list->itemUpdateCallback = UDLib::UI::CallBackFunction(&recorder, &UDLib::UI::Testing::ListRecorder::Bind);
        list->RefillCells();
    }
    Frames(2);
    // Five items of 100 fill the 500-wide viewport.
    EXPECT_EQ(row->Content()->Owner().ChildCount(), 5u);
    SceneObject& firstItem = *team->Content()->Owner().Child(0);
    // The item stays in the content to hold its place in the layout, while its Visual child is
    // moved under a marker. The first entry's visual is expected under firstObj2, the object named
    // F2.
    ASSERT_NE(team->GetChildTransform(&firstItem.GetTransform()), nullptr);
    EXPECT_EQ(team->GetChildTransform(&firstItem.GetTransform())->Parent(), team->firstObj2.Get());
    EXPECT_EQ(team->CounterLabel()->Text(), "5/10");  // the scrollbar's value is still its default 0.5
    EXPECT_TRUE(recorder.errors.empty());
}

}  // namespace
