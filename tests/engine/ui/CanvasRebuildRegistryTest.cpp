/*
 * Exercises the registry that collects dirty canvas elements and rebuilds them when a frame of the
 * player loop runs. Recorder elements register for layout, graphics or both, and a shared log then
 * shows which calls were made and in which order. Layout stages finish before graphic stages
 * begin, and the completion calls come last. Several tests change the registry from inside a pass,
 * through a hook that a recorder runs during its own rebuild. Registry and loop are shared by the
 * whole process, so the fixture clears both around each test.
 */
#include "engine/ui/CanvasRebuildRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"

namespace {

using Engine::PlayerLoop;
using Engine::SceneObject;
using Engine::Transform;
using Engine::UI::CanvasElement;
using Engine::UI::CanvasRebuildRegistry;
using Engine::UI::CanvasRebuildStage;

// Gives the stage label used in the logs. Leaving out a default case lets the compiler warn when a
// new stage is not handled, and the final return covers values outside the enum.
const char* Short(CanvasRebuildStage stage)
{
    switch (stage) {
    case CanvasRebuildStage::PreLayout:
        return "pre";
    case CanvasRebuildStage::Layout:
        return "layout";
    case CanvasRebuildStage::PostLayout:
        return "post";
    case CanvasRebuildStage::PreRender:
        return "render";
    case CanvasRebuildStage::GraphicRebuild:
        return "graphic";
    }
    return "?";
}

// Writes every call it receives into a shared log as "name:stage".
class Recorder : public CanvasElement {
public:
    // The log and the transform are borrowed, so both must outlive the recorder. A null transform
    // means the element has no place in an object tree.
    Recorder(std::string name, std::vector<std::string>& log, const Transform* transform = nullptr)
        : m_name(std::move(name)), m_log(log), m_transform(transform)
    {
    }

    void Rebuild(CanvasRebuildStage stage) override
    {
        // The entry is written before the hook runs, so the call is on record even when the hook
        // throws.
        m_log.push_back(m_name + ":" + Short(stage));
        if (onStage) {
            onStage(stage);
        }
    }
    void LayoutComplete() override { m_log.push_back(m_name + ":layout-done"); }
    void GraphicUpdateComplete() override { m_log.push_back(m_name + ":graphic-done"); }
    // Lets a test play an element that is still registered but reports itself as gone, without
    // destroying it.
    bool IsElementAlive() const override { return alive; }
    const Transform* ElementTransform() const override { return m_transform; }

    // Optional hook, called at the end of each Rebuild, for acting on the registry in the middle
    // of a pass.
    std::function<void(CanvasRebuildStage)> onStage;
    bool alive = true;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    const Transform* m_transform;
};

class CanvasRebuildRegistryTest : public ::testing::Test {
protected:
    CanvasRebuildRegistryTest()
    {
        // The registry is static and may still hold elements queued by an earlier test, which
        // would add their calls to this one.
        CanvasRebuildRegistry::Clear();
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
    }
    ~CanvasRebuildRegistryTest() override
    {
        CanvasRebuildRegistry::Clear();
        PlayerLoop::Instance().Reset();
    }

    static void Frame() { PlayerLoop::Instance().RunFrame(); }

    // A member and not a local of the test body, so it outlives the recorders that keep a
    // reference to it.
    std::vector<std::string> log;
};

TEST_F(CanvasRebuildRegistryTest, StagesRunInOrderWithParentsBeforeChildrenThenCompletions)
{
    SceneObject root("root");
    SceneObject& child = root.CreateChild("child");
    SceneObject& grandChild = child.CreateChild("grandChild");
    // The recorders borrow transforms at depths 2, 1, 0 and 2, and the layout part takes its
    // parents-first order from these.
    Recorder deep("deep", log, &grandChild.GetTransform());
    Recorder middle("middle", log, &child.GetTransform());
    Recorder top("top", log, &root.GetTransform());
    Recorder image("image", log, &grandChild.GetTransform());

    // Registered children first: the layout part must still go parents first.
    EXPECT_TRUE(CanvasRebuildRegistry::RegisterForLayoutRebuild(deep));
    EXPECT_TRUE(CanvasRebuildRegistry::RegisterForGraphicRebuild(image));
    EXPECT_TRUE(CanvasRebuildRegistry::RegisterForLayoutRebuild(middle));
    EXPECT_TRUE(CanvasRebuildRegistry::RegisterForLayoutRebuild(top));
    Frame();

    // Each stage visits all its elements before the next stage starts, so "top:layout" waits for
    // "deep:pre". The completion calls for layout also wait until the graphic stages are over.
    const std::vector<std::string> expected = {
        "top:pre",       "middle:pre",      "deep:pre",           "top:layout",       "middle:layout",
        "deep:layout",   "top:post",        "middle:post",        "deep:post",        "image:render",
        "image:graphic", "top:layout-done", "middle:layout-done", "deep:layout-done", "image:graphic-done",
    };
    EXPECT_EQ(log, expected);
    // Only Rebuild calls are counted: three layout elements with three stages make 9 and one
    // graphic element with two stages makes 2. The four completion calls are left out.
    EXPECT_EQ(CanvasRebuildRegistry::LastRebuildCalls(), 11u);
}

TEST_F(CanvasRebuildRegistryTest, EachElementOncePerFrameAndOnlyWhenDirty)
{
    Recorder element("e", log);
    EXPECT_TRUE(CanvasRebuildRegistry::RegisterForGraphicRebuild(element));
    // A repeated registration returns false and adds nothing, so the count below stays at 1 and
    // the frame makes one set of calls.
    EXPECT_FALSE(CanvasRebuildRegistry::RegisterForGraphicRebuild(element));
    EXPECT_TRUE(CanvasRebuildRegistry::IsGraphicPending(element));
    EXPECT_FALSE(CanvasRebuildRegistry::IsLayoutPending(element));
    EXPECT_EQ(CanvasRebuildRegistry::PendingGraphicCount(), 1u);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"e:render", "e:graphic", "e:graphic-done"}));
    EXPECT_FALSE(CanvasRebuildRegistry::IsGraphicPending(element));

    // The total is compared with a saved value, so the check does not depend on where the counter
    // started.
    const std::uint64_t rebuilds = CanvasRebuildRegistry::RebuildCount();
    log.clear();
    Frame();
    Frame();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(CanvasRebuildRegistry::RebuildCount(), rebuilds);
}

TEST_F(CanvasRebuildRegistryTest, RegistrationsDuringAPassGoWhereTheRulesSay)
{
    Recorder layout("layout", log);
    Recorder lateGraphic("lateGraphic", log);
    Recorder lateLayout("lateLayout", log);
    Recorder graphic("graphic", log);
    Recorder again("again", log);
    layout.onStage = [&](CanvasRebuildStage stage) {
        // The hook acts in one stage only, because a second round in PostLayout would find the
        // elements already pending and the registrations would return false.
        if (stage == CanvasRebuildStage::Layout) {
            // Graphics have not run yet: this pass. Layout is running: the next rebuild.
            EXPECT_TRUE(CanvasRebuildRegistry::RegisterForGraphicRebuild(lateGraphic));
            EXPECT_TRUE(CanvasRebuildRegistry::RegisterForLayoutRebuild(lateLayout));
            // Being rebuilt now, and dirtied again by its own work: kept for the next rebuild.
            EXPECT_TRUE(CanvasRebuildRegistry::RegisterForLayoutRebuild(layout));
        }
    };
    graphic.onStage = [&](CanvasRebuildStage stage) {
        if (stage == CanvasRebuildStage::GraphicRebuild) {
            // The graphic part is already running, so this element waits for the next frame and is
            // absent from the first log.
            EXPECT_TRUE(CanvasRebuildRegistry::RegisterForGraphicRebuild(again));
        }
    };
    CanvasRebuildRegistry::RegisterForLayoutRebuild(layout);
    CanvasRebuildRegistry::RegisterForGraphicRebuild(graphic);
    Frame();
    // lateGraphic was queued from inside the layout part, yet it gets both graphic stages in this
    // same pass, after graphic because it registered later.
    EXPECT_EQ(log,
              (std::vector<std::string>{"layout:pre", "layout:layout", "layout:post", "graphic:render",
                                        "lateGraphic:render", "graphic:graphic", "lateGraphic:graphic",
                                        "layout:layout-done", "graphic:graphic-done", "lateGraphic:graphic-done"}));
    // The two waiting for layout are lateLayout and layout itself; the one waiting for graphics is
    // again.
    EXPECT_EQ(CanvasRebuildRegistry::PendingLayoutCount(), 2u);
    EXPECT_EQ(CanvasRebuildRegistry::PendingGraphicCount(), 1u);

    // With the hooks still in place, the second frame would queue lateGraphic once more and add
    // its calls to the log.
    layout.onStage = nullptr;
    graphic.onStage = nullptr;
    log.clear();
    Frame();
    // Registration order: lateLayout was registered before layout was dirtied again.
    EXPECT_EQ(log, (std::vector<std::string>{"lateLayout:pre", "layout:pre", "lateLayout:layout", "layout:layout",
                                             "lateLayout:post", "layout:post", "again:render", "again:graphic",
                                             "lateLayout:layout-done", "layout:layout-done", "again:graphic-done"}));
}

TEST_F(CanvasRebuildRegistryTest, RebuildingFlagsFollowTheRunningPart)
{
    Recorder element("e", log);
    std::vector<std::string> flags;
    element.onStage = [&](CanvasRebuildStage stage) {
        // Each label carries the flags as seen from inside the call, as in "pre L". A stage with
        // both flags on would end in " L G".
        flags.push_back(std::string(Short(stage)) + (CanvasRebuildRegistry::IsRebuildingLayout() ? " L" : "") +
                        (CanvasRebuildRegistry::IsRebuildingGraphics() ? " G" : ""));
    };
    CanvasRebuildRegistry::RegisterForLayoutRebuild(element);
    // One element may wait in both queues at once, so a single frame takes it through all five
    // stages.
    CanvasRebuildRegistry::RegisterForGraphicRebuild(element);
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuilding());
    Frame();
    EXPECT_EQ(flags, (std::vector<std::string>{"pre L", "layout L", "post L", "render G", "graphic G"}));
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuildingLayout());
    EXPECT_FALSE(CanvasRebuildRegistry::IsRebuilding());
}

TEST_F(CanvasRebuildRegistryTest, ForceUpdateRebuildsNowAndIsRefusedInsideARebuild)
{
    Recorder element("e", log);
    CanvasRebuildRegistry::RegisterForLayoutRebuild(element);
    // The pending work runs at once, completion call included, without a frame of the loop.
    CanvasRebuildRegistry::ForceUpdateCanvases();
    EXPECT_EQ(log, (std::vector<std::string>{"e:pre", "e:layout", "e:post", "e:layout-done"}));

    std::vector<std::string> messages;
    // The handler holds a reference to the local list, so it has to be cleared before the test
    // ends; a later log line would otherwise write to a destroyed vector.
    Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(
        [&](const std::string& text, const std::string&, Engine::LogType) { messages.push_back(text); }));
    element.onStage = [&](CanvasRebuildStage) { CanvasRebuildRegistry::ForceUpdateCanvases(); };
    log.clear();
    CanvasRebuildRegistry::RegisterForLayoutRebuild(element);
    Frame();
    Engine::ConsoleLog::ClearHandler();
    EXPECT_EQ(log, (std::vector<std::string>{"e:pre", "e:layout", "e:post", "e:layout-done"}));
    // The hook asks once in each of the three layout stages, and each request is refused with its
    // own message. The running rebuild goes on unharmed, as the log shows.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_NE(messages[0].find("ForceUpdateCanvases"), std::string::npos);
}

TEST_F(CanvasRebuildRegistryTest, DeadAndRemovedElementsAreSkippedEvenMidPass)
{
    Recorder killer("killer", log);
    Recorder dead("dead", log);
    // Owned through a pointer so that the hook can destroy it while the pass is running.
    auto doomed = std::make_unique<Recorder>("doomed", log);
    Recorder removed("removed", log);
    Recorder survivor("survivor", log);
    dead.alive = false;
    killer.onStage = [&](CanvasRebuildStage stage) {
        // This is the first call of the graphic part, so doomed and removed have not had their
        // turn yet and must not appear in the log at all.
        if (stage == CanvasRebuildStage::PreRender) {
            doomed.reset();  // its destructor leaves the running pass
            CanvasRebuildRegistry::UnregisterForGraphicRebuild(removed);
        }
    };
    // Registration order is the order of the pass here, which is why killer has to be the first in
    // the list.
    for (CanvasElement* element : std::vector<CanvasElement*>{&killer, &dead, doomed.get(), &removed, &survivor}) {
        CanvasRebuildRegistry::RegisterForGraphicRebuild(*element);
    }
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"killer:render", "survivor:render", "killer:graphic", "survivor:graphic",
                                             "killer:graphic-done", "survivor:graphic-done"}));
    // An element skipped as not alive is dropped and does not wait for a later frame.
    EXPECT_EQ(CanvasRebuildRegistry::PendingGraphicCount(), 0u);
}

TEST_F(CanvasRebuildRegistryTest, AFailingElementEndsOnlyItsOwnCall)
{
    Recorder failing("failing", log);
    Recorder next("next", log);
    // Throws in every stage. The exception stays inside the one call, so the element still gets
    // its second stage and its completion call, and next is not disturbed.
    failing.onStage = [](CanvasRebuildStage) { throw std::runtime_error("broken mesh"); };
    std::vector<std::string> messages;
    Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(
        [&](const std::string& text, const std::string&, Engine::LogType) { messages.push_back(text); }));
    CanvasRebuildRegistry::RegisterForGraphicRebuild(failing);
    CanvasRebuildRegistry::RegisterForGraphicRebuild(next);
    Frame();
    Engine::ConsoleLog::ClearHandler();
    EXPECT_EQ(log, (std::vector<std::string>{"failing:render", "next:render", "failing:graphic", "next:graphic",
                                             "failing:graphic-done", "next:graphic-done"}));
    // One message for each of the two graphic stages that threw.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("broken mesh"), std::string::npos);
}

TEST_F(CanvasRebuildRegistryTest, StaysHookedAcrossALoopReset)
{
    Recorder element("e", log);
    CanvasRebuildRegistry::RegisterForGraphicRebuild(element);
    Frame();
    // The earlier frame makes sure the registry is attached to the loop before the reset.
    // Afterwards a plain registration must be enough to be rebuilt, with no setup call in between.
    // The fixture relies on the same rule, since it resets the loop for each test.
    PlayerLoop::Instance().Reset();
    PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
    log.clear();
    CanvasRebuildRegistry::RegisterForGraphicRebuild(element);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"e:render", "e:graphic", "e:graphic-done"}));
}

}  // namespace
