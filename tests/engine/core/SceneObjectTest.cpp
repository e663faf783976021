/*
 * Checks the object tree: lookup by name or path, sibling order, cloning, destruction and
 * component lists. Objects made with SceneObject::Create are live in the active scene, while those
 * made directly with make_unique are detached templates, and many rules here depend on that
 * difference. Probe components write their lifecycle steps to a shared record, which the fixture's
 * base clears around each test, so the order of steps can be compared as a list of strings.
 */
#include "engine/core/SceneObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/CloneMap.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/ScratchVector.h"
#include "support/Probe.h"

namespace {

using Engine::ObjectRef;
using Engine::PlayerLoop;
using Engine::SceneObject;
using EngineTest::Probe;
using EngineTest::Steps;
using Strings = std::vector<std::string>;

// A component that refers to another object of its tree, to check the remapping of clones.
class Pointer : public Engine::Cloneable<Pointer, Engine::Behaviour> {
public:
    ObjectRef<SceneObject> m_target;
    ObjectRef<Probe> m_probe;
    // A copied reference still names an object of the original tree. Passing it through the map
    // points it at the matching clone, so a reference member left out here would keep pointing
    // into the original.
    void RemapReferences(const Engine::CloneMap& map) override
    {
        map.Remap(m_target);
        map.Remap(m_probe);
    }
};

class SceneObjectTest : public ::testing::Test, public EngineTest::EngineTestBase {
protected:
    // Canvas / Panel / {btnOK, btnCancel(inactive) / Label}, and Other / btnOK
    void BuildTree()
    {
        SceneObject& canvas = SceneObject::Create("Canvas");
        SceneObject& panel = canvas.CreateChild("Panel");
        panel.CreateChild("btnOK");
        SceneObject& cancel = panel.CreateChild("btnCancel");
        cancel.CreateChild("Label");
        // Only btnCancel is switched off. Label keeps its own active flag and counts as inactive
        // just because of its parent, which the Find tests rely on.
        cancel.SetActive(false);
        SceneObject::Create("Other").CreateChild("btnOK");
    }
};

TEST_F(SceneObjectTest, FindChildByNameOrPathIncludesInactiveObjects)
{
    BuildTree();
    SceneObject* canvas = SceneObject::Find("Canvas");
    ASSERT_NE(canvas, nullptr);
    struct Case {
        const char* path;
        const char* expectedName;  // null: not found
    };
    // A path is matched one segment at a time, starting from the direct children. An empty segment
    // matches nothing, so a leading, trailing or doubled slash makes the whole lookup fail.
    const Case
        cases
            [] =
                {
                    {"Panel", "Panel"},
                    {"Panel/btnOK", "btnOK"},
                    {"Panel/btnCancel/Label", "Label"},  // below an inactive object
                    {"btnOK", nullptr},                  // direct children only without a path
                    {"Panel/", nullptr},
                    {"/Panel", nullptr},
                    {"Panel//btnOK", nullptr},
                    {"", nullptr},
                    {"Panel/Missing", nullptr},
                };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        SceneObject* found = canvas->FindChild(test.path);
        if (test.expectedName == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->Name(), test.expectedName);
        }
    }
    // The transform's Find takes the same kind of path and also reaches inactive objects, but
    // gives back a transform, so Owner leads to the object.
    EXPECT_EQ(canvas->GetTransform().Find("Panel/btnCancel")->Owner().Name(), "btnCancel");
}

TEST_F(SceneObjectTest, FindLooksForActiveObjectsOnly)
{
    BuildTree();
    // Two objects have this name. Canvas was created before Other, so the walk meets the one below
    // Panel first.
    SceneObject* ok = SceneObject::Find("btnOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->Parent()->Name(), "Panel") << "depth first, roots in order";
    EXPECT_EQ(SceneObject::Find("btnCancel"), nullptr);
    EXPECT_EQ(SceneObject::Find("Label"), nullptr) << "below an inactive object";
    // A path picks out the second btnOK, which a search by bare name would not reach.
    EXPECT_EQ(SceneObject::Find("Other/btnOK")->Parent()->Name(), "Other");
    // Unlike FindChild, the scene-wide Find accepts a leading slash, and the path then starts at a
    // root.
    EXPECT_EQ(SceneObject::Find("/Canvas/Panel")->Name(), "Panel");
    // The whole path exists, but its last object is inactive, so the answer is still null.
    EXPECT_EQ(SceneObject::Find("Canvas/Panel/btnCancel"), nullptr);
    EXPECT_EQ(SceneObject::Find(""), nullptr);

    auto detached = std::make_unique<SceneObject>("Detached");
    EXPECT_EQ(SceneObject::Find("Detached"), nullptr) << "a template is in no scene";
}

TEST_F(SceneObjectTest, ChildrenKeepSiblingOrder)
{
    SceneObject& parent = SceneObject::Create("P");
    SceneObject& a = parent.CreateChild("a");
    SceneObject& b = parent.CreateChild("b");
    SceneObject& c = parent.CreateChild("c");
    // Reads the child list anew on each call, so the string shows the order at that moment: "abc"
    // means a, then b, then c.
    auto names = [&parent] {
        std::string joined;
        for (SceneObject* child : parent.Children()) {
            joined += child->Name();
        }
        return joined;
    };
    EXPECT_EQ(names(), "abc");
    c.SetSiblingIndex(0);
    EXPECT_EQ(names(), "cab");
    // An index past the end is clamped to the last place: from "cab", c moves behind b and the
    // order is "abc" again.
    c.SetSiblingIndex(99);
    EXPECT_EQ(names(), "abc");
    EXPECT_EQ(b.SiblingIndex(), 1u);
    // Moving a below b takes it out of the parent's own list, which leaves "bc".
    a.SetParent(&b);
    EXPECT_EQ(names(), "bc");
    // a is now a grandchild, so IsChildOf has to follow the whole parent chain and not just one
    // step.
    EXPECT_TRUE(a.IsChildOf(parent));
    EXPECT_FALSE(b.SetParent(&a)) << "an object cannot move under its own descendant";
    EXPECT_FALSE(b.SetParent(&b));
    // The refused moves above must leave the tree as it was.
    EXPECT_EQ(a.Parent(), &b);
}

TEST_F(SceneObjectTest, InstantiateCopiesTheTreeAndItsComponents)
{
    // Owned by this test and in no scene, so it can be filled in without starting any lifecycle.
    auto original = std::make_unique<SceneObject>("Panel");
    original->SetTag("UI");
    original->SetLayer(5);
    original->GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    Probe& probe = original->AddComponent<Probe>("panel", false);
    probe.m_value = 42;
    SceneObject& item = original->CreateChild("Item");
    Probe& itemProbe = item.AddComponent<Probe>("item", false);
    SceneObject& hidden = original->CreateChild("Hidden");
    hidden.SetActive(false);
    Pointer& pointer = original->AddComponent<Pointer>();
    // Both references point from the root's component into the child Item, so they show whether
    // the copy refers to its own Item or to the original's.
    pointer.m_target = item;
    pointer.m_probe = itemProbe;
    EXPECT_TRUE(Steps().empty()) << "a detached template runs no lifecycle steps";

    SceneObject& parent = SceneObject::Create("Root");
    SceneObject* copy = SceneObject::Instantiate(*original, &parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Panel(Clone)");
    EXPECT_EQ(copy->Parent(), &parent);
    EXPECT_EQ(copy->Tag(), "UI");
    EXPECT_EQ(copy->Layer(), 5);
    EXPECT_EQ(copy->GetTransform().LocalPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(copy->ChildCount(), 2u);
    EXPECT_EQ(copy->Child(0)->Name(), "Item") << "only the root is renamed";
    EXPECT_FALSE(copy->FindChild("Hidden")->ActiveSelf());

    Probe* copiedProbe = copy->GetComponent<Probe>();
    ASSERT_NE(copiedProbe, nullptr);
    EXPECT_NE(copiedProbe, &probe);
    EXPECT_EQ(copiedProbe->m_value, 42);
    // Changing the copy and reading the original shows that the two components share no state.
    copiedProbe->m_value = 7;
    EXPECT_EQ(probe.m_value, 42);

    Pointer* copiedPointer = copy->GetComponent<Pointer>();
    ASSERT_NE(copiedPointer, nullptr);
    EXPECT_EQ(copiedPointer->m_target.Get(), copy->FindChild("Item")) << "references into the tree follow the copy";
    EXPECT_EQ(copiedPointer->m_probe.Get(), copy->FindChild("Item")->GetComponent<Probe>());
    // Remapping works on the copy alone; the template's own reference still leads to its own
    // child.
    EXPECT_EQ(pointer.m_target.Get(), &item);

    // A parent's component gets OnCreate and OnEnable before its child's does. Pointer records
    // nothing, and Hidden carries no probe.
    const Strings expected = {"panel.OnCreate", "panel.OnEnable", "item.OnCreate", "item.OnEnable"};
    EXPECT_EQ(Steps(), expected) << "the copy's lifecycle starts when it is attached";

    // Without a parent the copy becomes a root of the active scene. The same template can be
    // instantiated again because the first copy took nothing from it.
    SceneObject* atRoot = SceneObject::Instantiate(*original);
    ASSERT_NE(atRoot, nullptr);
    EXPECT_EQ(atRoot->Parent(), nullptr);
    EXPECT_EQ(atRoot->GetScene(), &Engine::SceneManager::Instance().ActiveScene());
}

TEST_F(SceneObjectTest, InstantiateCanKeepTheWorldPlacement)
{
    SceneObject& original = SceneObject::Create("Original");
    original.GetTransform().SetLocalPosition({10.0f, 0.0f, 0.0f});
    SceneObject& parent = SceneObject::Create("Parent");
    parent.GetTransform().SetLocalPosition({4.0f, 0.0f, 0.0f});
    parent.GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});

    // The parent sits at x = 4 with scale 2, so world x = 10 needs local x = (10 - 4) / 2 = 3. The
    // world scale stays 1, which takes a local scale of 0.5.
    SceneObject* kept = SceneObject::Instantiate(original, &parent, true);
    EXPECT_EQ(kept->GetTransform().Position(), glm::vec3(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(kept->GetTransform().LocalPosition(), glm::vec3(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(kept->GetTransform().LossyScale(), glm::vec3(1.0f));
    // Here the local values are copied as they are, so local x stays 10 and the world position
    // moves with the parent.
    SceneObject* local = SceneObject::Instantiate(original, &parent, false);
    EXPECT_EQ(local->GetTransform().LocalPosition(), glm::vec3(10.0f, 0.0f, 0.0f));
}

TEST_F(SceneObjectTest, BadInputGetsASafeAnswer)
{
    SceneObject& object = SceneObject::Create("A");
    ObjectRef<SceneObject> ref = object;
    // Takes effect before the call returns: the reference already tests false without a frame
    // being run.
    object.DestroyImmediate();
    ASSERT_FALSE(ref);

    auto detached = std::make_unique<SceneObject>("Detached");
    detached->Destroy();
    // Gives a requested destruction the chance to happen, so the check below shows that the
    // request was ignored and not just delayed.
    PlayerLoop::Instance().RunFrame();
    EXPECT_FALSE(detached->IsDestroyed()) << "a detached object belongs to its creator";

    SceneObject& parent = SceneObject::Create("P");
    // Dies with its parent in the frame below, so this reference must not be used after that
    // frame.
    SceneObject& child = parent.CreateChild("C");
    parent.Destroy();
    PlayerLoop::Instance().RunFrame();
    EXPECT_EQ(SceneObject::Find("P"), nullptr);
    // Both A and P are gone by now, and the detached object does not count because it is in no
    // scene.
    EXPECT_EQ(Engine::SceneManager::Instance().ActiveScene().RootCount(), 0u);
    (void)child;

    EXPECT_FALSE(detached->SetParent(nullptr)) << "a detached root is not in a scene";
    SceneObject& live = SceneObject::Create("Live");
    EXPECT_FALSE(live.SetParent(detached.get())) << "a live object cannot move into a template";
}

TEST_F(SceneObjectTest, ComponentLookups)
{
    SceneObject& root = SceneObject::Create("Root");
    Probe& first = root.AddComponent<Probe>("first", false);
    Probe& second = root.AddComponent<Probe>("second", false);
    SceneObject& hidden = root.CreateChild("Hidden");
    hidden.SetActive(false);
    // Deep is active itself but sits below Hidden, so a search has to judge it by its ancestors
    // too.
    Pointer& deep = hidden.CreateChild("Deep").AddComponent<Pointer>();

    EXPECT_EQ(root.GetComponent<Probe>(), &first);
    EXPECT_EQ(root.GetComponents<Probe>(), (std::vector<Probe*>{&first, &second}));
    EXPECT_EQ(root.Components().size(), 3u) << "the transform is the first component";
    EXPECT_EQ(root.Components().front(), &root.GetTransform());
    EXPECT_EQ(root.GetComponentInChildren<Pointer>(), nullptr) << "inactive objects are skipped unless asked";
    // The search goes down more than one level: Deep is a grandchild of the root.
    EXPECT_EQ(root.GetComponentInChildren<Pointer>(true), &deep);
    // A lookup through a component covers only the object that owns it, so the Pointer further
    // down is not found.
    EXPECT_EQ(first.GetComponent<Pointer>(), nullptr);

    first.DestroyImmediate();
    // The lookup gives the first match in the order of adding, so second moves up once first is
    // gone.
    EXPECT_EQ(root.GetComponent<Probe>(), &second);
}

TEST_F(SceneObjectTest, ChildrenAddedDuringDestructionGoWithTheirParent)
{
    SceneObject& object = SceneObject::Create("A");
    Probe& probe = object.AddComponent<Probe>("a", false);
    ObjectRef<SceneObject> added;
    // Adds a child with its own component while the parent is already being destroyed, the moment
    // at which a new object could be left behind.
    probe.On("OnDestroy", [&added](Probe& self) {
        SceneObject& child = self.Owner().CreateChild("late");
        child.AddComponent<Probe>("late", false);
        added = child;
    });
    object.DestroyImmediate();
    EXPECT_FALSE(added);
    // No "late" step appears: a component added to a dying object is never created, so it gets no
    // OnDisable or OnDestroy either.
    EXPECT_EQ(Steps(), (Strings{"a.OnCreate", "a.OnEnable", "a.OnDisable", "a.OnDestroy"}));
}

}  // namespace

namespace {

TEST_F(SceneObjectTest, ComponentWalksWithoutACopyOfTheList)
{
    SceneObject& root = SceneObject::Create("Root");
    Probe& first = root.AddComponent<Probe>("first", false);
    Probe& second = root.AddComponent<Probe>("second", false);
    Probe& third = root.AddComponent<Probe>("third", false);
    // Removes one from the middle, so the walks below must close the gap and neither stop at it
    // nor hand out a null.
    second.DestroyImmediate();

    std::vector<Engine::Component*> visited;
    root.VisitComponents([&](Engine::Component& component) { visited.push_back(&component); });
    EXPECT_EQ(visited, (std::vector<Engine::Component*>{&root.GetTransform(), &first, &third}));

    visited.clear();
    // A visitor may return nothing, as above, and then sees the full list. One that returns bool
    // goes on only while it returns true.
    root.VisitComponents([&](Engine::Component& component) {
        visited.push_back(&component);
        return &component != &first;
    });
    EXPECT_EQ(visited, (std::vector<Engine::Component*>{&root.GetTransform(), &first})) << "false ends the walk";

    Engine::ScratchVector<Engine::Component*> copy;
    // A marker that must still be in front afterwards, which shows that CopyComponents adds to the
    // buffer and does not clear it.
    copy->push_back(nullptr);
    root.CopyComponents(*copy);
    EXPECT_EQ(*copy, (std::vector<Engine::Component*>{nullptr, &root.GetTransform(), &first, &third}))
        << "appended, as Components() lists them";
    EXPECT_EQ(root.Components(), (std::vector<Engine::Component*>{&root.GetTransform(), &first, &third}));
}

TEST_F(SceneObjectTest, ScratchVectorsAreEmptyAndNestedOnesAreTheirOwn)
{
    {
        Engine::ScratchVector<int> outer;
        outer->assign({1, 2, 3});
        // Taken while outer is still in use, so it must get a buffer of its own; sharing one would
        // mix the two lists.
        Engine::ScratchVector<int> inner;
        EXPECT_NE(&*inner, &*outer);
        EXPECT_TRUE(inner->empty());
        inner->push_back(4);
        EXPECT_EQ(*outer, (std::vector<int>{1, 2, 3}));
    }
    // Both buffers above have been given back. One held three numbers and the other one, so
    // whichever is handed out again has room for at least one.
    Engine::ScratchVector<int> again;
    EXPECT_TRUE(again->empty()) << "a buffer comes back cleared";
    EXPECT_GE(again->capacity(), 1u) << "and keeps its capacity";
}

}  // namespace
