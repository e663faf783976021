/*
 * Exercises the CLRUtil helpers against live engine objects, real files and a real stack trace.
 * The scene tests build a small tree of objects, call a helper on its root and compare the
 * pointers that come back, with null and missing names among the inputs. Player loop, layer names
 * and network override are global, so the fixture resets them around the tests. The two StackProbe
 * functions exist to give the live trace known names.
 */
#include "launcher/boot/CLRUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/net/NetworkStatus.h"
#include "engine/world/AudioClip.h"
#include "engine/world/AudioSource.h"
#include "engine/world/BoxCollider.h"
#include "engine/world/Camera.h"
#include "engine/world/Layers.h"
#include "engine/world/Screen.h"
#include "engine/world/SpriteRenderer.h"
#include "tests/support/TestEnvironment.h"

// Two frames of this program with names of their own, for the live trace (the test program
// exports its symbols, so the trace can name them).
namespace StackProbe {
// If either function were inlined, its frame would be missing from the trace and
// "Outer()->Inner()" could not come out.
[[gnu::noinline]] std::string Inner();
[[gnu::noinline]] std::string Outer();

std::string Inner()
{
    std::string name = CLRUtil::GetStackTraceModelName();
    asm volatile("" ::: "memory");  // no tail call: this frame stays on the stack
    return name;
}

std::string Outer()
{
    std::string name = Inner();
    // The same barrier as in Inner: the call must not be the last thing done here, or this frame
    // could be replaced by that of Inner.
    asm volatile("" ::: "memory");
    return name;
}
}  // namespace StackProbe

namespace {

namespace fs = std::filesystem;
using Engine::PlayerLoop;
using Engine::SceneObject;

class CLRUtilTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        Engine::Layers::ResetLayerNames();
    }
    void TearDown() override
    {
        PlayerLoop::Instance().Reset();
        Engine::Layers::ResetLayerNames();
        // An empty override lifts the network state forced by the reachability cases.
        Engine::NetworkStatus::SetOverride(std::nullopt);
    }
};

TEST_F(CLRUtilTest, PlatformAnswersAndNetworkState)
{
    EXPECT_EQ(CLRUtil::GetPlatform(), 1);
    EXPECT_TRUE(CLRUtil::IsMobilePlatform());
    EXPECT_FALSE(CLRUtil::IsNotSupportedDevicesInARM64());
    // Carrier data is the row that tells the two queries apart from plain opposites: it is neither
    // wifi nor closed.
    const struct {
        Engine::Reachability reach;
        bool wifi;
        bool closed;
    } cases[] = {{Engine::Reachability::None, false, true},
                 {Engine::Reachability::CarrierData, false, false},
                 {Engine::Reachability::LocalAreaNetwork, true, false}};
    for (const auto& c : cases) {
        Engine::NetworkStatus::SetOverride(c.reach);
        EXPECT_EQ(CLRUtil::IsWifi(), c.wifi);
        EXPECT_EQ(CLRUtil::IsNetworkClosed(), c.closed);
    }
    // This only asks for an end of the game; control comes back and the request can be read.
    CLRUtil::CancelGame();
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
}

TEST_F(CLRUtilTest, BitOrUsesOneBasedBitNumbersWrappingAt32)
{
    // Number n sets bit (n - 1) modulo 32. {1, 3} gives 1 | 4 = 5; 33 wraps round to bit 0 and
    // gives 1; 0 wraps the other way to bit 31. {2, 2} stays 2 because the bits are or-ed, not
    // added. The casts are needed because 0x80000000u does not fit an int32_t and braces forbid
    // narrowing.
    const struct {
        std::vector<std::int32_t> values;
        std::int32_t expected;
    } cases[] = {{{1, 3}, 5},
                 {{33}, 1},
                 {{}, 0},
                 {{32}, static_cast<std::int32_t>(0x80000000u)},
                 {{0}, static_cast<std::int32_t>(0x80000000u)},
                 {{2, 2}, 2}};
    for (const auto& c : cases) {
        EXPECT_EQ(CLRUtil::BitOr(c.values), c.expected);
    }
}

TEST_F(CLRUtilTest, LayerNamesAndMasks)
{
    Engine::Layers::SetLayerName(8, "Ground");
    EXPECT_EQ(CLRUtil::NameToLayer("Ground"), 8);
    // An unknown name gives layer 0, which is also a valid layer, so the result alone can't tell
    // the two apart.
    EXPECT_EQ(CLRUtil::NameToLayer("Nowhere"), 0);
    EXPECT_EQ(CLRUtil::LayerToMask(-1), 0u);
    EXPECT_EQ(CLRUtil::LayerToMask(3), 8u);
    // Layer numbers wrap at 32: 35 becomes 3 and 1 << 3 is 8. A negative layer gives an empty mask
    // instead of wrapping.
    EXPECT_EQ(CLRUtil::LayerToMask(35), 8u);
    EXPECT_EQ(CLRUtil::LayerToName(-1), "");
    EXPECT_EQ(CLRUtil::LayerToName(5), "UI");
    EXPECT_EQ(CLRUtil::NameToMask("Ground"), 1u << 8);
    // The mask is 0, not the 1 that the layer 0 from NameToLayer would lead to.
    EXPECT_EQ(CLRUtil::NameToMask("Nowhere"), 0u);
    EXPECT_EQ(CLRUtil::GetLayerMask("Ground"), ~(1u << 8));
    // GetLayerMask returns all layers but the named one. For an unknown name the result is ~(1u <<
    // 31), which is what a layer number of -1 gives when the shift wraps at 32.
    EXPECT_EQ(CLRUtil::GetLayerMask("Nowhere"), 0x7FFFFFFFu);

    SceneObject& root = SceneObject::Create("root");
    SceneObject& child = root.CreateChild("child");
    SceneObject& grandChild = child.CreateChild("grand");
    // With false the change stops at the object itself. The overload that takes a name goes down
    // the tree by default, as far as the grandchild.
    CLRUtil::SetLayer(&root, 4, false);
    EXPECT_EQ(root.Layer(), 4);
    EXPECT_EQ(child.Layer(), 0);
    CLRUtil::SetLayer(&root, "Ground");
    EXPECT_EQ(grandChild.Layer(), 8);
    CLRUtil::SetLayer(nullptr, 3, true);  // nothing happens
}

TEST_F(CLRUtilTest, FindRecursiveSkipsInactiveNamesakesUnlessAsked)
{
    SceneObject& root = SceneObject::Create("root");
    SceneObject& hidden = root.CreateChild("target");
    // This namesake comes first under root. A search that takes inactive objects stops here, and
    // one that doesn't has to carry on into branch.
    hidden.SetActive(false);
    SceneObject& branch = root.CreateChild("branch");
    SceneObject& deep = branch.CreateChild("target");
    SceneObject& leaf = deep.CreateChild("leaf");

    EXPECT_EQ(CLRUtil::FindRecursive(&root.GetTransform(), "target", true), &hidden.GetTransform());
    EXPECT_EQ(CLRUtil::FindRecursive(&root.GetTransform(), "target", false), &deep.GetTransform());
    // A name may be a path with slashes, walked from the start object. An empty name finds
    // nothing, not the start object itself.
    EXPECT_EQ(CLRUtil::FindRecursive(&root.GetTransform(), "branch/target/leaf", false), &leaf.GetTransform());
    EXPECT_EQ(CLRUtil::FindRecursive(&root.GetTransform(), "", true), nullptr);
    EXPECT_EQ(CLRUtil::FindRecursive(nullptr, "target", true), nullptr);
    EXPECT_EQ(CLRUtil::FindRecursive(&root.GetTransform(), "missing", true), nullptr);
    EXPECT_EQ(CLRUtil::FindObject(&root, "leaf"), &leaf);
    EXPECT_EQ(CLRUtil::FindObject(nullptr, "leaf"), nullptr);
}

TEST_F(CLRUtilTest, CloneDropsTheCloneMarkAndSitsAtTheOrigin)
{
    SceneObject panel("Panel");
    // An offset on the source, so that a copy at zero shows the position was reset and not carried
    // over.
    panel.GetTransform().SetLocalPosition(glm::vec3(3.0f, 4.0f, 5.0f));
    panel.CreateChild("inner");
    SceneObject* copy = CLRUtil::Clone(&panel);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "Panel");
    EXPECT_EQ(copy->GetTransform().Position(), glm::vec3(0.0f));
    EXPECT_EQ(copy->ChildCount(), 1u);
    EXPECT_EQ(CLRUtil::Clone(nullptr), nullptr);
    EXPECT_EQ(CLRUtil::LoadTemplate("ui/None"), nullptr);
    EXPECT_FALSE(CLRUtil::LoadString("none").has_value());
}

TEST_F(CLRUtilTest, ComponentSearches)
{
    SceneObject& root = SceneObject::Create("root");
    SceneObject& a = root.CreateChild("a");
    SceneObject& a1 = a.CreateChild("a1");
    SceneObject& b = root.CreateChild("b");
    // The colliders are added in the order a1, b, root, unlike the order expected below, so the
    // results can't simply follow creation.
    auto& boxA1 = a1.AddComponent<Engine::BoxCollider>();
    auto& boxB = b.AddComponent<Engine::BoxCollider>();
    auto& boxRoot = root.AddComponent<Engine::BoxCollider>();

    EXPECT_EQ(CLRUtil::FindComponentRecursive<Engine::BoxCollider>(&a), &boxA1);
    EXPECT_EQ(CLRUtil::FindComponentRecursive<Engine::BoxCollider>(&root), &boxRoot);
    std::vector<Engine::BoxCollider*> list;
    EXPECT_TRUE(CLRUtil::FindComponentsRecursive<Engine::BoxCollider>(&root, list));
    // Depth first, parent before children: root, then a1 below a, then b. A search level by level
    // would give b before a1. The outer parentheses keep the macro from splitting its arguments at
    // the commas in the braces.
    EXPECT_EQ(list, (std::vector<Engine::BoxCollider*>{&boxRoot, &boxA1, &boxB}));
    EXPECT_EQ(CLRUtil::FindObjectsByComponent<Engine::BoxCollider>(&root), (std::vector<SceneObject*>{&root, &a1, &b}));
    EXPECT_TRUE(CLRUtil::FindObjectsByComponent<Engine::BoxCollider>(nullptr).empty());

    EXPECT_EQ(CLRUtil::FindComponent<Engine::AudioSource>(&a, false), nullptr);
    // With true the missing component is added. Asking once more returns the same pointer, so
    // repeated calls don't pile up components.
    Engine::AudioSource* added = CLRUtil::FindComponent<Engine::AudioSource>(&a, true);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(CLRUtil::FindComponent<Engine::AudioSource>(&a, true), added);
    CLRUtil::SetComponentEnabled<Engine::BoxCollider>(&b, false);
    EXPECT_FALSE(boxB.Enabled());
    CLRUtil::SetComponentEnabled<Engine::Camera>(&b, false);  // none there: nothing happens
}

TEST_F(CLRUtilTest, SpriteFromItsRenderer)
{
    SceneObject& go = SceneObject::Create("spark");
    EXPECT_FALSE(CLRUtil::LoadSpriteFromGO(&go).has_value());
    EXPECT_FALSE(CLRUtil::LoadSpriteFromGO(nullptr).has_value());
    auto& renderer = go.AddComponent<Engine::SpriteRenderer>();
    // A renderer without a sprite counts as having none; once SetSprite has run, even a
    // default-made sprite is a result.
    EXPECT_FALSE(CLRUtil::LoadSpriteFromGO(&go).has_value());
    renderer.SetSprite(Engine::Sprite());
    EXPECT_TRUE(CLRUtil::LoadSpriteFromGO(&go).has_value());
}

TEST_F(CLRUtilTest, PauseAndResumeAudio)
{
    auto clip = std::make_shared<Engine::AudioClip>("c", 10.0);
    SceneObject& root = SceneObject::Create("root");
    auto& playing = root.AddComponent<Engine::AudioSource>();
    SceneObject& idleObject = root.CreateChild("idle");
    auto& idle = idleObject.AddComponent<Engine::AudioSource>();
    playing.SetClip(clip);
    idle.SetClip(clip);
    playing.Play();
    PlayerLoop::Instance().RunFrame();
    PlayerLoop::Instance().RunFrame();
    // Playback must have moved on before the pause, or the resume below would not be tested on a
    // clip already under way.
    ASSERT_GT(playing.Time(), 0.0);

    CLRUtil::PauseAudio(&root, true);
    EXPECT_FALSE(playing.IsPlaying());
    CLRUtil::PauseAudio(&root, false);
    EXPECT_TRUE(playing.IsPlaying());
    EXPECT_FALSE(idle.IsPlaying());  // never started: stays silent
    // The cast picks the overload for a single source; a bare nullptr would fit the one for scene
    // objects as well.
    CLRUtil::PauseAudio(static_cast<Engine::AudioSource*>(nullptr), false);
}

TEST_F(CLRUtilTest, StackTraceModelNameSkipsWriteFunctions)
{
    // Frames run from the innermost outwards, and the result turns them round. The two Write
    // frames are skipped, Inner and Outer lose their class, parameters and library, and the frame
    // with a bare address ends the walk, so main is left out. This gives "Outer()->Inner()".
    const std::vector<std::string> frames = {
        "  at Logger::Write(std::string const&) (libgame.so)",
        "  at Logger::ResponseWrite() (libgame.so)",
        "  at Game::Inner(int) (libgame.so)",
        "  at Game::Outer() (libgame.so)",
        "  at [0x7f00] (game)",
        "  at main (game)",
    };
    EXPECT_EQ(CLRUtil::StackTraceModelName(frames), "Outer()->Inner()");
    EXPECT_EQ(CLRUtil::StackTraceModelName({}), "");
    EXPECT_EQ(CLRUtil::StackTraceModelName({"  at run (game)", "  at main (game)"}), "main()->run()");
    // The match is on part of the name, so ResponseWriteError is skipped too and nothing remains.
    EXPECT_EQ(CLRUtil::StackTraceModelName({"  at ResponseWriteError (game)"}), "");
    EXPECT_EQ(CLRUtil::StackTraceModelName({"  at Game::Title[abi:cxx11]() const (game)", "  at main (game)"}),
              "main()->Title()");
    // The live trace starts at its caller, outermost first; it stops at this test's body, whose
    // class has internal linkage and so no symbol in the trace.
    EXPECT_EQ(StackProbe::Outer(), "Outer()->Inner()");
}

TEST_F(CLRUtilTest, DateTimeToStampCountsFromTheLocalEpoch)
{
    // Fixes the offset at eight hours, so 08:00 local time on 2024-01-01 is midnight UTC, or
    // 1704067200 seconds. The half second is dropped in seconds and kept in milliseconds.
    TestSupport::UseTimeZone("Asia/Shanghai");
    using CSLib::Utility::DateTime;
    const DateTime local(2024, 1, 1, 8, 0, 0, 500, CSLib::Utility::DateTimeKind::Local);
    EXPECT_EQ(CLRUtil::DateTimeToStamp(local, true), 1704067200);
    EXPECT_EQ(CLRUtil::DateTimeToStamp(local, false), 1704067200500);
    // Half a second before the epoch, which is 08:00 in this zone. Rounding down would give -1.
    const DateTime before(1970, 1, 1, 7, 59, 59, 500, CSLib::Utility::DateTimeKind::Local);
    EXPECT_EQ(CLRUtil::DateTimeToStamp(before, true), 0);  // truncated toward zero
    EXPECT_EQ(CLRUtil::DateTimeToStamp("2024-01-01 08:00:00", true), 1704067200);
    EXPECT_FALSE(CLRUtil::DateTimeToStamp("not a date", true).has_value());
}

TEST_F(CLRUtilTest, FilesAndCollections)
{
    TestSupport::TemporaryDirectory dir("clrutil");
    const std::string path = (dir.Path() / "a" / "b" / "c.json").string();
    // The path names a file, and only the directories above it are made. If c.json became a
    // directory too, the writes below would fail.
    EXPECT_TRUE(CLRUtil::CreateDirIfNotExsist(path));
    EXPECT_TRUE(fs::is_directory(dir.Path() / "a" / "b"));
    EXPECT_TRUE(CLRUtil::GenerateJsonFile("{\"k\":\"值\"}", path));
    EXPECT_TRUE(CLRUtil::GenerateJsonFile("{}", path));  // truncated, not appended
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "{}");
    // Writing does not create directories; the parent has to exist beforehand.
    EXPECT_FALSE(CLRUtil::GenerateJsonFile("{}", (dir.Path() / "missing" / "x.json").string()));

    const std::vector<int> list{3, 1, 2};
    EXPECT_EQ(CLRUtil::CloneList(&list), list);
    // The element type is spelled out because nullptr gives the compiler nothing to deduce it
    // from.
    EXPECT_TRUE(CLRUtil::CloneList<int>(nullptr).empty());
    const std::unordered_map<std::string, int> dict{{"a", 1}, {"b", 2}};
    EXPECT_EQ(CLRUtil::CloneDict(&dict), dict);
    // The extra parentheses are needed: the comma between the template arguments would otherwise
    // split the macro's argument.
    EXPECT_TRUE((CLRUtil::CloneDict<std::string, int>(nullptr).empty()));
}

TEST_F(CLRUtilTest, GroundAndScreenQueries)
{
    SceneObject& ground = SceneObject::Create("ground");
    auto& box = ground.AddComponent<Engine::BoxCollider>();
    // A box one unit high around the origin has its top at 0.5, the height expected for a ray from
    // y = 10. From y = 200 the top is 199.5 units away.
    box.SetSize(glm::vec3(100.0f, 1.0f, 100.0f));
    const glm::vec3 above = CLRUtil::RaycastGround(glm::vec3(1.0f, 10.0f, 2.0f));
    EXPECT_FLOAT_EQ(above.y, 0.5f);
    EXPECT_FLOAT_EQ(above.x, 1.0f);
    const glm::vec3 far = CLRUtil::RaycastGround(glm::vec3(1.0f, 200.0f, 2.0f));
    EXPECT_FLOAT_EQ(far.y, 200.0f);  // beyond 100 units: unchanged

    // Has to come before the tagged camera is created below, since it checks the case without one.
    EXPECT_EQ(CLRUtil::BoundsToScreenRect(Engine::Bounds()), glm::vec4(0.0f));  // no main camera
    SceneObject& cameraObject = SceneObject::Create("camera");
    cameraObject.SetTag(Engine::Camera::kMainCameraTag);
    cameraObject.GetTransform().SetPosition(glm::vec3(0.0f, 0.0f, -10.0f));
    auto& camera = cameraObject.AddComponent<Engine::Camera>();
    camera.SetOrthographic(true);
    EXPECT_TRUE(CLRUtil::CanSeeByCamera(&ground, &camera));
    EXPECT_FALSE(CLRUtil::CanSeeByCamera(&cameraObject, &camera));  // no collider
    const glm::vec4 rect = CLRUtil::BoundsToScreenRect(Engine::Bounds(glm::vec3(0.0f), glm::vec3(2.0f)));
    EXPECT_GT(rect.z, 0.0f);
    EXPECT_GT(rect.w, 0.0f);
    // The rectangle is x, y, width, height. Bounds centred in front of the camera must have their
    // middle at half the screen width, give or take half a pixel.
    EXPECT_NEAR(rect.x + rect.z / 2.0f, Engine::Screen::Width() / 2.0f, 0.5f);
}

}  // namespace
