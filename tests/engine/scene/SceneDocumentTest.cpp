/*
 * Reads scene and template documents from JSON text and checks the object trees that come out. The
 * fixture registers the test component types in its own registry and hands it to the reader
 * through a context, which also carries the source name and the limits. Two kinds of failure are
 * kept apart: a document that can't be used as a whole gives an error and no roots, while a bad
 * component or field is skipped, counted and leaves the rest built. The last test covers the
 * registry itself, both a local one and the shared instance.
 */
#include "engine/scene/SceneDocument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/ComponentRegistry.h"
#include "support/SceneTestSupport.h"

namespace {

using Engine::DocumentContext;
using Engine::SceneDocument;
using Engine::SceneObject;
using SceneTest::Marker;
using SceneTest::Mover;
using SceneTest::Pointer;

class SceneDocumentTest : public ::testing::Test {
protected:
    SceneDocumentTest()
    {
        // Components are looked up by their type name, so the types must be registered before the
        // first Read.
        SceneTest::RegisterTestTypes(m_registry);
        m_context.registry = &m_registry;
        m_context.source = "test.json";
    }

    // Uses the context as it stands at the call, which lets a test change the limits between two
    // reads.
    SceneDocument Read(const std::string& text) { return SceneDocument::ReadScene(text, m_context); }

    // Declared first, so it is constructed before the registry and the context and destroyed after
    // them.
    SceneTest::EngineReset m_reset;
    Engine::ComponentRegistry m_registry;
    DocumentContext m_context;
};

TEST_F(SceneDocumentTest, BuildsTheTreeWithNamesStatesTransformsAndChildrenInOrder)
{
    SceneDocument document = Read(R"({
        "name": "Start",
        "objects": [
            {"name": "Canvas", "layer": 5, "tag": "UI",
             "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
             "children": [{"name": "Panel", "children": [{"name": "btnOK"}, {"name": "btnCancel", "active": false}]},
                          {"name": "Tip"}]},
            {"name": "LoadDll", "active": false}
        ]})");

    ASSERT_TRUE(document.Ok()) << document.ErrorText();
    EXPECT_EQ(document.SceneName(), "Start");
    // A document can be Ok and still have lost parts, so the tests check the skip count as well as
    // Ok.
    EXPECT_EQ(document.SkippedCount(), 0u);
    ASSERT_EQ(document.Roots().size(), 2u);
    const SceneObject& canvas = *document.Roots()[0];
    EXPECT_EQ(canvas.Name(), "Canvas");
    EXPECT_EQ(canvas.Layer(), 5);
    EXPECT_EQ(canvas.Tag(), "UI");
    EXPECT_EQ(canvas.GetTransform().LocalPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(canvas.GetTransform().LocalScale(), glm::vec3(2, 2, 2));
    glm::vec3 forward = canvas.GetTransform().LocalRotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(forward.x, 1.0f, 1e-5f) << "a 90 degree turn about Y points forward along +X";
    ASSERT_EQ(canvas.ChildCount(), 2u);
    EXPECT_EQ(canvas.Child(0)->Name(), "Panel");
    EXPECT_EQ(canvas.Child(1)->Name(), "Tip");
    ASSERT_NE(canvas.FindChild("Panel/btnCancel"), nullptr);
    EXPECT_FALSE(canvas.FindChild("Panel/btnCancel")->ActiveSelf());
    EXPECT_EQ(canvas.FindChild("Panel")->Child(0)->Name(), "btnOK");
    EXPECT_FALSE(document.Roots()[1]->ActiveSelf());

    // The argument is a name for documents that carry none; here the document's own "Start" wins.
    std::unique_ptr<Engine::Scene> scene = document.TakeScene("fallback");
    EXPECT_EQ(scene->Name(), "Start");
    EXPECT_EQ(scene->RootCount(), 2u);
}

TEST_F(SceneDocumentTest, SetsFieldsOfEveryKindAndResolvesReferencesAfterTheWholeTree)
{
    // Player comes first but points at World/Goal, which is built later, so its references can't
    // be resolved while the tree is still being read. Paths start at the name of a root object.
    SceneDocument document = Read(R"({"objects": [
        {"name": "Player", "components": [{"type": "Mover", "enabled": false, "fields": {
            "flag": true, "count": -7, "speed": 2.5, "label": "雪", "offset": [1, 2, 3], "tint": [0.5, 0.25, 1, 1],
            "target": "World/Goal", "steps": [3, 1, 2], "waypoints": ["World", null, "World/Goal"], "size": 4}}]},
        {"name": "World", "children": [{"name": "Goal", "components": [{"type": "Marker", "fields": {"note": "here"}}]}]},
        {"name": "Arrow", "components": [{"type": "Pointer", "fields": {"marker": "World/Goal"}}]}
    ]})");

    ASSERT_TRUE(document.Ok()) << document.ErrorText();
    EXPECT_EQ(document.SkippedCount(), 0u);
    const Mover* mover = document.Roots()[0]->GetComponent<Mover>();
    ASSERT_NE(mover, nullptr);
    EXPECT_FALSE(mover->Enabled());
    EXPECT_TRUE(mover->flag);
    EXPECT_EQ(mover->count, -7);
    EXPECT_FLOAT_EQ(mover->speed, 2.5f);
    EXPECT_EQ(mover->label, "雪");
    EXPECT_EQ(mover->offset, glm::vec3(1, 2, 3));
    EXPECT_EQ(mover->tint, glm::vec4(0.5f, 0.25f, 1, 1));
    SceneObject* goal = document.Roots()[1]->FindChild("Goal");
    EXPECT_EQ(mover->target.Get(), goal) << "a reference forward in the document";
    EXPECT_EQ(mover->steps, (std::vector<int>{3, 1, 2}));
    ASSERT_EQ(mover->waypoints.size(), 3u);
    EXPECT_EQ(mover->waypoints[0].Get(), document.Roots()[1].get());
    // A null in a list keeps its place as an absent reference, so the entries after it don't move
    // up.
    EXPECT_TRUE(mover->waypoints[1].IsAbsent());
    EXPECT_EQ(mover->waypoints[2].Get(), goal);
    // The text joins the size 4 with the target's name. A setter called before the references were
    // resolved could not have seen "Goal".
    EXPECT_EQ(mover->sizeSeen, "4:Goal") << "a setter runs once references are resolved";
    const Pointer* pointer = document.Roots()[2]->GetComponent<Pointer>();
    ASSERT_NE(pointer, nullptr);
    // The document names an object, but the field refers to a component, so the reference resolves
    // to the Marker on Goal.
    EXPECT_EQ(pointer->marker.Get(), goal->GetComponent<Marker>());
    EXPECT_EQ(pointer->marker->note, "here");
}

TEST_F(SceneDocumentTest, UnknownTypesFieldsAndBadValuesAreSkippedAndTheRestIsBuilt)
{
    struct Case {
        const char* component;
        std::size_t skipped;
    };
    // Each entry costs exactly one skip. 4294967296 is 2^32 and doesn't fit a 32-bit int, 1e300 is
    // beyond the range of float, and 1.5 is not rounded to an int. One bad element rejects the
    // whole list, and a path that leads nowhere counts like a value of the wrong type.
    const Case cases[] = {
        {R"({"type": "NoSuchType"})", 1},
        {R"({"fields": {}})", 1},
        {R"({"type": "Mover", "fields": {"nonsense": 1}})", 1},
        {R"({"type": "Mover", "fields": {"count": "seven"}})", 1},
        {R"({"type": "Mover", "fields": {"count": 1.5}})", 1},
        {R"({"type": "Mover", "fields": {"count": 4294967296}})", 1},
        {R"({"type": "Mover", "fields": {"speed": 1e300}})", 1},
        {R"({"type": "Mover", "fields": {"offset": [1, 2]}})", 1},
        {R"({"type": "Mover", "fields": {"steps": [1, "x"]}})", 1},
        {R"({"type": "Mover", "fields": {"target": "Nowhere/At/All"}})", 1},
        {R"({"type": "Mover", "fields": {"target": 5}})", 1},
        {R"({"type": "Marker", "enabled": true})", 1},
        {R"({"type": "Transform"})", 1},
        {R"(42)", 1},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.component);
        // The entry under test goes in front of a valid Mover, so a reader that stopped at the
        // first problem would lose the count of 9.
        SceneDocument document = Read(std::string(R"({"objects": [{"name": "A", "components": [)") +
                                      testCase.component + R"(, {"type": "Mover", "fields": {"count": 9}}]}]})");
        ASSERT_TRUE(document.Ok()) << document.ErrorText();
        EXPECT_EQ(document.SkippedCount(), testCase.skipped);
        ASSERT_EQ(document.Roots().size(), 1u);
        std::vector<Mover*> movers = document.Roots()[0]->GetComponents<Mover>();
        ASSERT_FALSE(movers.empty());
        EXPECT_EQ(movers.back()->count, 9) << "the next component is still built";
        // Two movers mean that the tested entry was itself a Mover whose field was refused, so its
        // count is still the default 0. With one mover, front and back are the same object and the
        // count is 9.
        EXPECT_EQ(movers.front()->count, movers.size() == 2 ? 0 : 9) << "a bad value leaves the field as it was";
    }
}

TEST_F(SceneDocumentTest, MalformedDocumentsGiveAnErrorAndNoObjects)
{
    // Nesting this deep must end in an error and not exhaust the stack.
    const std::string deepArrays = std::string(100000, '[') + std::string(100000, ']');
    std::string deepObjects = R"({"objects": [)";
    // Each level opens an object and an array, so 80 levels nest 160 deep inside the outer two.
    // The text is balanced, so it isn't refused for unclosed brackets.
    for (int level = 0; level < 80; ++level) {
        deepObjects += R"({"name": "n", "children": [)";
    }
    for (int level = 0; level < 80; ++level) {
        deepObjects += "]}";
    }
    deepObjects += "]}";
    // The byte 0xff can't occur in valid UTF-8. That entry is an ordinary literal because a raw
    // string would keep the escape as plain characters.
    const std::string cases[] = {
        "",
        "{",
        "not json",
        "[]",
        R"({"objects": {}})",
        R"({"name": "NoObjects"})",
        "{\"objects\": [{\"name\": \"\xff\"}]}",
        deepArrays,
        deepObjects,
    };
    for (const std::string& text : cases) {
        // Cuts the trace short, since the longest case has 200,000 characters.
        SCOPED_TRACE(text.substr(0, 60));
        SceneDocument document = Read(text);
        EXPECT_FALSE(document.Ok());
        EXPECT_NE(document.ErrorText().find("test.json: "), std::string::npos) << document.ErrorText();
        EXPECT_TRUE(document.Roots().empty());
    }
}

TEST_F(SceneDocumentTest, LimitsOnObjectsComponentsAndListsHold)
{
    // The limit is inclusive: four objects fail and three pass. Limits set here stay in force for
    // the later reads of this test, so those documents keep to one object.
    m_context.limits.maxObjects = 3;
    EXPECT_FALSE(Read(R"({"objects": [{"name": "a"}, {"name": "b"}, {"name": "c"}, {"name": "d"}]})").Ok());
    EXPECT_TRUE(Read(R"({"objects": [{"name": "a"}, {"name": "b"}, {"name": "c"}]})").Ok());

    m_context.limits.maxComponents = 1;
    EXPECT_FALSE(Read(R"({"objects": [{"name": "a", "components": [{"type": "Marker"}, {"type": "Marker"}]}]})").Ok());

    // A list that is too long costs just its field, unlike the other limits here, which refuse the
    // document. The field stays empty and isn't cut to two elements.
    m_context.limits.maxListLength = 2;
    SceneDocument document =
        Read(R"({"objects": [{"name": "a", "components": [{"type": "Mover", "fields": {"steps": [1, 2, 3]}}]}]})");
    ASSERT_TRUE(document.Ok());
    EXPECT_EQ(document.SkippedCount(), 1u);
    EXPECT_TRUE(document.Roots()[0]->GetComponent<Mover>()->steps.empty());

    // The text is 19 bytes long and otherwise a valid empty scene.
    m_context.limits.maxBytes = 10;
    EXPECT_FALSE(Read(R"({"objects": []    })").Ok());
}

TEST_F(SceneDocumentTest, TemplateDocumentsHoldOneTreeWhoseReferencesStayInsideCopies)
{
    // A template has a single "object" where a scene has an "objects" array, and its paths begin
    // at that object's own name.
    const char* text =
        R"({"object": {"name": "Panel", "components": [{"type": "Mover", "fields": {"target": "Panel/btnOK"}}],
                                         "children": [{"name": "btnOK"}]}})";
    SceneDocument document = SceneDocument::ReadTemplate(text, m_context);
    ASSERT_TRUE(document.Ok()) << document.ErrorText();
    ASSERT_EQ(document.Roots().size(), 1u);
    const SceneObject& panel = *document.Roots()[0];
    EXPECT_EQ(panel.GetComponent<Mover>()->target.Get(), panel.FindChild("btnOK"));

    SceneObject* copy = SceneObject::Instantiate(panel);
    ASSERT_NE(copy, nullptr);
    // The copied reference must lead to the copy's own child. One still pointing at the original's
    // btnOK would tie the copies to the template.
    EXPECT_EQ(copy->GetComponent<Mover>()->target.Get(), copy->FindChild("btnOK"));

    EXPECT_FALSE(SceneDocument::ReadTemplate(R"({"objects": []})", m_context).Ok());
}

TEST(ComponentRegistryTest, RegistersTypesAtRunTimeAndTheSharedOneKnowsTheEngineTypes)
{
    Engine::ComponentRegistry registry;
    EXPECT_EQ(registry.Find("Mover"), nullptr);
    SceneTest::RegisterTestTypes(registry);
    ASSERT_NE(registry.Find("Mover"), nullptr);
    EXPECT_FALSE(registry.Find("Mover")->isTransform);
    EXPECT_EQ(registry.Find("Mover")->fields.count("speed"), 1u);
    // The names are expected in alphabetical order.
    EXPECT_EQ(registry.TypeNames(), (std::vector<std::string>{"Marker", "Mover", "Pointer"}));

    registry.Register<Marker>("Mover");  // a module loaded again replaces the type
    // The new entry starts without fields; those registered for the earlier Mover don't carry
    // over.
    EXPECT_TRUE(registry.Find("Mover")->fields.empty());

    const Engine::ComponentRegistry::TypeEntry* transform = Engine::ComponentRegistry::Instance().Find("Transform");
    ASSERT_NE(transform, nullptr);
    // The entry is marked as a transform, and the skip table above expects "Transform" in a
    // component list to be refused.
    EXPECT_TRUE(transform->isTransform);
}

}  // namespace
