/*
 * Drives event components through the player loop and through scene documents, and compares what
 * they raised with whole expected sequences. The fixture puts the loop on a virtual clock, so the
 * tests advance frames themselves; listeners append event names to m_raised, while console text is
 * collected in m_log. Early tests add their listeners in code, later ones read them from JSON,
 * where a listener names a target object and a message method. The remaining tests register
 * callbacks under a tag, trigger them by tag and dispose them, which takes a frame to complete.
 */
#include "udlib/utility/MbEventMgr.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/host/MessageReceiver.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneDocument.h"
#include "udlib/utility/MbEvent.h"
#include "udlib/utility/TickEventComponents.h"

namespace {

using TagCallback = CSLib::Utility::Callback<const std::string&, Engine::SceneObject&>;

// A receiver of document listeners: records the messages it is sent.
class Door : public Engine::Cloneable<Door, Engine::Behaviour>, public Engine::MessageReceiver {
public:
    std::vector<std::string> heard;
    // Document listeners find their method by this registered text, so "Open" in the JSON reaches
    // Open(), while "Missing" has no registration to reach.
    Door() { RegisterMessage("Open", &Door::Open); }
    // Leaves heard out, so a copied door starts with an empty record. The copy test depends on
    // this: it expects one entry on the copy while the original already has two.
    Door(const Door& other) : Cloneable(other), MessageReceiver(other) {}
    void Open(const std::string& text) { heard.push_back("Open:" + text); }
};

class MbEventMgrTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        // The document reader creates components by registered name, so this must precede any
        // document that says "TestDoor".
        Engine::ComponentRegistry::Instance().Register<Door>("TestDoor");
        Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(
            this, [this](const std::string& text, const std::string&, Engine::LogType) { m_log.push_back(text); }));
    }
    void TearDown() override
    {
        Engine::PlayerLoop::Instance().Reset();
        // The handler captures this fixture's address, so it has to go before the fixture is
        // destroyed.
        Engine::ConsoleLog::ClearHandler();
    }

    // Adds a run-time listener to each event that records the event's name.
    void Listen(MbEventMgr& manager)
    {
        // Pointers to the optionals, not copies, so that the listeners land on the manager's own
        // events.
        const std::pair<std::optional<CSceneEvent>*, std::string> events[] = {
            {&manager.onStartEvent, "start"},     {&manager.onUpdateEvent, "update"},
            {&manager.onClickEvent, "click"},     {&manager.onEnableEvent, "enable"},
            {&manager.onDisableEvent, "disable"}, {&manager.onDestroyEvent, "destroy"},
        };
        // The lambda takes its own copy of name, because the listeners outlive this local array.
        for (const auto& [event, name] : events) {
            // An event can be absent altogether; dereferencing an empty optional would be
            // undefined, so it is passed over.
            if (*event) {
                (*event)->AddListener(
                    CSLib::Utility::Delegate<>(this, [this, name = name] { m_raised.push_back(name); }));
            }
        }
    }

    std::vector<std::string> m_raised;
    std::vector<std::string> m_log;
};

TEST_F(MbEventMgrTest, LifecycleMomentsAndClickRaiseTheirEvents)
{
    // Built outside the scene so that the listeners are in place before AddRoot; even the first
    // event, enable, then finds one.
    auto detached = std::make_unique<Engine::SceneObject>("Panel");
    MbEventMgr& manager = detached->AddComponent<MbEventMgr>();
    Listen(manager);
    Engine::SceneObject& panel = Engine::SceneManager::Instance().ActiveScene().AddRoot(std::move(detached));
    Engine::PlayerLoop::Instance().RunFrames(2);
    manager.OnClick();
    panel.SetActive(false);
    panel.SetActive(true);
    panel.DestroyImmediate();
    // Entering the scene gives enable, the first frame start and update, the second frame update
    // alone. Reactivating raises enable again but not start, and destroying an active object
    // raises disable before destroy.
    EXPECT_EQ(m_raised, (std::vector<std::string>{"enable", "start", "update", "update", "click", "disable", "enable",
                                                  "disable", "destroy"}));
}

TEST_F(MbEventMgrTest, AbsentAndEmptiedEventsRaiseNothingAndFailNothing)
{
    MbEventMgr& manager = Engine::SceneObject::Create("Quiet").AddComponent<MbEventMgr>();
    // Two kinds of silence are covered: reset() leaves no event object at all, while
    // RemoveAllListeners() below keeps the event with an empty list.
    manager.onUpdateEvent.reset();
    manager.onClickEvent.reset();
    Listen(manager);
    manager.onStartEvent->RemoveAllListeners();
    Engine::PlayerLoop::Instance().RunFrames(3);
    manager.OnClick();
    // Enable does have a listener here, yet is not recorded: the object was already in the scene
    // when the component was added, so enable was over before Listen ran.
    EXPECT_TRUE(m_raised.empty());
    EXPECT_TRUE(m_log.empty());
}

TEST_F(MbEventMgrTest, DocumentListenersReachTheirTargetsAndFollowCopies)
{
    Engine::SceneDocument document = Engine::SceneDocument::ReadScene(R"({
        "name": "Events",
        "objects": [
            {"name": "Door", "components": [{"type": "TestDoor"}]},
            {"name": "Switch", "components": [{"type": "MbEventMgr", "fields": {
                "onClickEvent": [{"target": "Door", "method": "Open", "argument": "by click"},
                                 {"target": "Door", "method": "Missing"}],
                "onStartEvent": [{"target": "Door", "method": "Open"}],
                "onUpdateEvent": null,
                "onEnableEvent": []
            }}]}
        ]
    })");
    ASSERT_TRUE(document.Ok()) << document.ErrorText();
    // A listener whose method does not exist is still well formed, so reading skips nothing; the
    // failure shows up when the event is raised.
    EXPECT_EQ(document.SkippedCount(), 0u);
    Engine::SceneManager::Instance().ReplaceActiveScene(document.TakeScene("Events"));

    auto* manager = Engine::SceneObject::Find("Switch")->GetComponent<MbEventMgr>();
    auto* door = Engine::SceneObject::Find("Door")->GetComponent<Door>();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(door, nullptr);
    // In a document null removes the event, whereas an empty array keeps it with no listeners.
    EXPECT_FALSE(manager->onUpdateEvent.has_value());
    ASSERT_TRUE(manager->onEnableEvent.has_value());
    EXPECT_EQ(manager->onEnableEvent->ListenerCount(), 0u);

    Engine::PlayerLoop::Instance().RunFrame();
    manager->OnClick();
    // The start event of the first frame has no "argument", which arrives as empty text and gives
    // "Open:"; the click then adds "Open:by click".
    EXPECT_EQ(door->heard, (std::vector<std::string>{"Open:", "Open:by click"}));
    // The click's second listener fails with one log line and does not undo the first one's call.
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_NE(m_log[0].find("\"Missing\""), std::string::npos);

    // A copy of the door with its switch as a child: the copied switch opens the copied door.
    Engine::SceneObject& switchObject = *Engine::SceneObject::Find("Switch");
    // Instantiate copies a whole hierarchy, so the switch must sit below the door for the listener
    // and its target to be copied together. The target can then be redirected to the copied door.
    switchObject.SetParent(Engine::SceneObject::Find("Door"));
    Engine::SceneObject* copy = Engine::SceneObject::Instantiate(*Engine::SceneObject::Find("Door"));
    copy->FindChild("Switch")->GetComponent<MbEventMgr>()->OnClick();
    EXPECT_EQ(copy->GetComponent<Door>()->heard, std::vector<std::string>{"Open:by click"})
        << "the copy's start event comes with its first frame";
    // Still the two entries from before: the copied switch did not reach the original door.
    EXPECT_EQ(door->heard.size(), 2u);
}

TEST_F(MbEventMgrTest, BadListenersInADocumentAreSkipped)
{
    // In order: no method, no target, an argument that is not text, a single object where an array
    // is expected, and plain text in place of a listener object.
    const char* fields[] = {
        R"({"onClickEvent": [{"target": "Door"}]})",
        R"({"onClickEvent": [{"method": "Open"}]})",
        R"({"onClickEvent": [{"target": "Door", "method": "Open", "argument": 5}]})",
        R"({"onClickEvent": {"target": "Door", "method": "Open"}})",
        R"({"onClickEvent": ["Door"]})",
    };
    for (const char* field : fields) {
        SCOPED_TRACE(field);
        const std::string text =
            R"({"objects": [{"name": "Door"}, {"name": "Switch", "components": [{"type": "MbEventMgr", "fields": )" +
            std::string(field) + "}]}]}";
        Engine::SceneDocument document = Engine::SceneDocument::ReadScene(text);
        ASSERT_TRUE(document.Ok()) << document.ErrorText();
        // The fault costs one skipped item while the document as a whole stays readable, hence
        // Ok() above.
        EXPECT_EQ(document.SkippedCount(), 1u);
    }
}

TEST_F(MbEventMgrTest, RegisterAddsOneRegistrationPerCallAndUnRegisterRemovesEveryOneOfTheTag)
{
    Engine::SceneObject& chest = Engine::SceneObject::Create("Chest");
    std::vector<std::string> calls;
    const TagCallback record(this, [&calls](const std::string& tag, Engine::SceneObject& object) {
        calls.push_back(tag + "@" + object.Name());
    });
    EXPECT_TRUE(MbEventMgr::RegisterEvent(chest, "open", record));
    // Repeats the call with the same object, tag and callback on purpose: registrations are not
    // merged, so "open" gets two components.
    EXPECT_TRUE(MbEventMgr::RegisterEvent(chest, "open", record));
    EXPECT_TRUE(MbEventMgr::RegisterEvent(chest, "close", record));
    std::vector<MbEvent*> registrations = chest.GetComponents<MbEvent>();
    ASSERT_EQ(registrations.size(), 3u);

    // Four tags on three registrations make twelve triggers but three calls, since the comparison
    // is exact: "OPEN" differs in case and the empty tag matches nothing here.
    for (const char* tag : {"open", "OPEN", "close", ""}) {
        for (MbEvent* registration : registrations) {
            registration->OnTriggerEvent(tag);
        }
    }
    EXPECT_EQ(calls, (std::vector<std::string>{"open@Chest", "open@Chest", "close@Chest"}));

    // Disposes both "open" registrations in one call. They stay attached until the next frame, so
    // the repeated call below returns false because they are disposed, not because they are gone.
    EXPECT_TRUE(MbEventMgr::UnRegisterEvent(chest, "open"));
    EXPECT_FALSE(MbEventMgr::UnRegisterEvent(chest, "open")) << "already disposed";
    EXPECT_FALSE(MbEventMgr::UnRegisterEvent(chest, "missing"));
    calls.clear();
    for (MbEvent* registration : registrations) {
        registration->OnTriggerEvent("open");  // disposed ones answer nothing even before they are gone
    }
    EXPECT_TRUE(calls.empty());

    Engine::PlayerLoop::Instance().RunFrame();
    // Fetched anew because the earlier list still holds pointers to the two components that the
    // frame has removed.
    registrations = chest.GetComponents<MbEvent>();
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0]->m_eventTag, "close");
}

TEST_F(MbEventMgrTest, TheTagIsAnEditorField)
{
    Engine::SceneDocument document = Engine::SceneDocument::ReadScene(
        R"({"objects": [{"name": "Lever", "components": [{"type": "MbEvent", "fields": {"m_eventTag": "pull"}}]}]})");
    ASSERT_TRUE(document.Ok()) << document.ErrorText();
    ASSERT_EQ(document.SkippedCount(), 0u);
    // Read straight from the document's roots; the objects are not moved into a scene for this
    // check.
    auto* registration = document.Roots()[0]->GetComponent<MbEvent>();
    ASSERT_NE(registration, nullptr);
    EXPECT_EQ(registration->m_eventTag, "pull");
    EXPECT_FALSE(registration->OnTriggerEvent("pull")) << "no callback yet";

    // A separate registry starts without what other code put into the shared one, so the lookups
    // below prove that Register itself adds the three types.
    Engine::ComponentRegistry other;
    UDLib::Utility::TickEventComponents::Register(other);
    ASSERT_NE(other.Find("MbTickManager"), nullptr);
    ASSERT_NE(other.Find("MbEvent"), nullptr);
    const Engine::ComponentRegistry::TypeEntry* manager = other.Find("MbEventMgr");
    ASSERT_NE(manager, nullptr);
    for (const char* field :
         {"onStartEvent", "onUpdateEvent", "onClickEvent", "onEnableEvent", "onDisableEvent", "onDestroyEvent"}) {
        EXPECT_TRUE(manager->fields.contains(field)) << field;
    }
}

}  // namespace
