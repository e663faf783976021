/*
 * Checks a point attractor and the bodies it draws, first by calling Attract and AdjustRotation
 * directly, then through MbGravity on the player loop. Attract leaves a pending force on the rigid
 * body, so the direct test reads that force without a physics step, whereas the loop tests run
 * frames and compare velocity, position and up axis. The turn depends on the frame's delta time,
 * so the fixture runs one frame before each test. MInstance gives the magnet created last, which
 * MbGravity takes at its start unless a document has set another.
 */
#include "udlib/utility/MbMagnetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/scene/AssetBundle.h"
#include "engine/scene/SceneLoader.h"
#include "engine/world/RigidBody.h"
#include "tests/support/ZipWriter.h"
#include "udlib/utility/MbGravity.h"

namespace {

using Engine::PlayerLoop;
using Engine::RigidBody;
using Engine::SceneObject;
using UDLib::Utility::MbGravity;
using UDLib::Utility::MbMagnetic;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The clamp is needed because rounding can push the dot product of two unit vectors slightly past
// 1, where acos returns NaN. Neither argument may be a zero vector, as normalizing it gives NaN
// too.
float DegreesBetween(const glm::vec3& a, const glm::vec3& b)
{
    return glm::degrees(std::acos(std::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f)));
}

class MbMagneticTest : public ::testing::Test {
protected:
    MbMagneticTest()
    {
        Reset();
        // The first frame has no delta; after it every frame (and the time between frames) has 1/60 s.
        PlayerLoop::Instance().RunFrame();
    }
    ~MbMagneticTest() override
    {
        Engine::AssetBundle::UnloadAll();
        PlayerLoop::Instance().Reset();
    }

    static void Reset()
    {
        // Loads are cancelled before the bundles they might read from are unloaded.
        Engine::SceneLoader::CancelAll();
        Engine::AssetBundle::UnloadAll();
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
    }

    MbMagnetic& MakeMagnet(const glm::vec3& position, const std::string& name = "Planet")
    {
        SceneObject& planet = SceneObject::Create(name);
        planet.GetTransform().SetPosition(position);
        return planet.AddComponent<MbMagnetic>();
    }

    // Without a rigid body the object has nothing to take a force, which suits the refusal case
    // and the tests that look at rotation alone.
    static SceneObject& MakeBody(const glm::vec3& position, bool withRigidBody = true)
    {
        SceneObject& body = SceneObject::Create("Body");
        body.GetTransform().SetPosition(position);
        if (withRigidBody) {
            body.AddComponent<RigidBody>();
        }
        return body;
    }
};

TEST_F(MbMagneticTest, AttractAddsTheDirectionFromTheMagnetTimesGravity)
{
    struct Case {
        glm::vec3 magnet;
        glm::vec3 body;
        float gravity;
        glm::vec3 force;
    };
    // The force is the unit vector from magnet to body times gravity, so distance does not matter.
    // For the body at (3, 4, 0) the length is 5, the direction (0.6, 0.8, 0), and times -40 that
    // is (-24, -32, 0).
    const Case cases[] = {
        {{0, 0, 0}, {0, 10, 0}, -40.0f, {0, -40, 0}},
        {{0, 0, 0}, {3, 4, 0}, -40.0f, {-24, -32, 0}},
        {{1, 1, 1}, {1, 1, -4}, -40.0f, {0, 0, 40}},
        {{0, 0, 0}, {0, 0, 2}, 10.0f, {0, 0, 10}},  // a positive strength pushes away
        {{2, 2, 2}, {2, 2, 2}, -40.0f, {0, 0, 0}},  // at the magnet: no direction, no force
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << "body " << test.body.x << "," << test.body.y << "," << test.body.z);
        MbMagnetic& magnet = MakeMagnet(test.magnet);
        magnet.gravity = test.gravity;
        SceneObject& body = MakeBody(test.body);
        magnet.Attract(body.GetTransform());
        // Read before any physics step runs, so it is exactly what this one Attract call added.
        ExpectNear(body.GetComponent<RigidBody>()->PendingForce(), test.force);
        // Both objects go at the end of each case, so the next one starts without an older magnet
        // or body.
        magnet.Owner().DestroyImmediate();
        body.DestroyImmediate();
    }

    MbMagnetic& magnet = MakeMagnet({0, 0, 0});
    SceneObject& bare = MakeBody({0, 5, 0}, false);
    magnet.Attract(bare.GetTransform());  // refused with a warning
    ExpectNear(bare.GetTransform().Position(), {0, 5, 0});
}

TEST_F(MbMagneticTest, AdjustRotationTurnsTheUpAxisAwayFromTheMagnetOutsideTheCosineBound)
{
    // The expected turns rest on this delta: speed 80 gives a factor of 80/60 ≈ 1.33, capped at 1,
    // and speed 30 gives 0.5, which is 45 of 90 degrees.
    ASSERT_NEAR(Engine::Time::DeltaTime(), 1.0f / 60.0f, 1e-6f);
    MbMagnetic& magnet = MakeMagnet({0, 0, 0});
    struct Case {
        float degreesFromUp;  // where the body sits, measured from the magnet's +Y
        float speed;
        float expectedTurn;  // degrees the up axis turns towards the body's direction
    };
    const Case cases[] = {
        {0.0f, 80.0f, 0.0f},     {18.0f, 80.0f, 0.0f},  // cos 18° ≈ 0.951: within the bound, not turned
        {19.0f, 80.0f, 19.0f},  // cos 19° ≈ 0.946: turned, the factor 80/60 is capped at the whole turn
        {90.0f, 80.0f, 90.0f},   {90.0f, 30.0f, 45.0f},  // factor 0.5: half the turn
        {180.0f, 80.0f, 180.0f},                         // below the magnet: turned upside down
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.degreesFromUp << "° speed " << test.speed);
        magnet.rotationSpeed = test.speed;
        float radians = glm::radians(test.degreesFromUp);
        // Measured from +Y towards +X: 0 degrees is (0, 1, 0), 90 degrees is (1, 0, 0).
        glm::vec3 direction(std::sin(radians), std::cos(radians), 0.0f);
        SceneObject& body = MakeBody(direction * 10.0f, false);
        magnet.AdjustRotation(body.GetTransform());
        glm::vec3 up = body.GetTransform().Up();
        // This gives the size of the turn and the next line its direction: at 90 degrees with
        // speed 30 both are 45, while a turn the wrong way would leave 135 to the body. The
        // tolerance allows for acos near 0 and 180 degrees, where a float rounding of 6e-8 in the
        // cosine already means about 0.02 degrees.
        EXPECT_NEAR(DegreesBetween(up, {0, 1, 0}), test.expectedTurn, 0.05f);
        EXPECT_NEAR(DegreesBetween(up, direction), test.degreesFromUp - test.expectedTurn, 0.05f);
        body.DestroyImmediate();
    }

    SceneObject& atMagnet = MakeBody({0, 0, 0}, false);
    // One radian, about 57.3 degrees, so that an untouched rotation can be told from one reset to
    // identity.
    atMagnet.GetTransform().SetRotation(glm::angleAxis(1.0f, glm::vec3(0, 0, 1)));
    magnet.AdjustRotation(atMagnet.GetTransform());
    EXPECT_NEAR(DegreesBetween(atMagnet.GetTransform().Up(), {0, 1, 0}), glm::degrees(1.0f), 1e-3f)
        << "no direction: left as it is";
}

TEST_F(MbMagneticTest, TheMagnetCreatedLastIsTheInstance)
{
    // The instance is shared by the whole process, so this also shows that no magnet of an earlier
    // test is left after the fixture's reset.
    EXPECT_EQ(MbMagnetic::MInstance(), nullptr);
    MbMagnetic& first = MakeMagnet({0, 0, 0}, "First");
    MbMagnetic& second = MakeMagnet({5, 0, 0}, "Second");
    EXPECT_EQ(MbMagnetic::MInstance(), &second);
    EXPECT_NE(MbMagnetic::MInstance(), &first);
    second.Owner().DestroyImmediate();
    EXPECT_EQ(MbMagnetic::MInstance(), nullptr) << "a destroyed magnet reads absent, not the earlier one";
}

TEST_F(MbMagneticTest, GravityBodiesFallTowardsTheMagnetAndTurnUprightOnTheVirtualClock)
{
    // Created before the bodies, because MbGravity looks for the latest magnet when it starts.
    MakeMagnet({0, 0, 0});
    // Far enough that a second of falling does not reach the magnet.
    SceneObject& faller = MakeBody({0, 100, 0});
    faller.AddComponent<MbGravity>();  // takes the latest magnet at its start
    // Starts with its up axis on +Y although the magnet lies along -X, so upright here means a 90
    // degree turn to +X.
    SceneObject& sideways = MakeBody({100, 0, 0});
    sideways.AddComponent<MbGravity>();

    PlayerLoop::Instance().RunFrame();
    EXPECT_FALSE(faller.GetComponent<RigidBody>()->UseGravity()) << "the magnet replaces the world's gravity";
    EXPECT_NEAR(DegreesBetween(sideways.GetTransform().Up(), {1, 0, 0}), 0.0f, 0.05f)
        << "turned upright after the updates";

    PlayerLoop::Instance().RunFrames(59);  // one second in all: 49 or 50 physics steps of 0.02 s
    glm::vec3 velocity = faller.GetComponent<RigidBody>()->Velocity();
    EXPECT_NEAR(velocity.x, 0.0f, 1e-4f);
    EXPECT_NEAR(velocity.z, 0.0f, 1e-4f);
    // Speed is steps times 0.02 s times 40: 49 steps give 39.2 and 50 give 40, so 39.6 with a
    // tolerance of 0.5 accepts either count.
    EXPECT_NEAR(velocity.y, -39.6f, 0.5f) << "40 units/s² towards the magnet for about a second";
    // Half of 40 times one second squared is a fall of 20, which ends near y = 80.
    EXPECT_NEAR(faller.GetTransform().Position().y, 100.0f - 0.5f * 40.0f, 1.0f);
    glm::vec3 sidewaysVelocity = sideways.GetComponent<RigidBody>()->Velocity();
    EXPECT_NEAR(sidewaysVelocity.x, -39.6f, 0.5f);
    EXPECT_NEAR(sidewaysVelocity.y, 0.0f, 1e-3f) << "pulled towards the magnet only, not down";
    EXPECT_NEAR(DegreesBetween(sideways.GetTransform().Up(), {1, 0, 0}), 0.0f, 0.05f) << "and kept upright";
}

TEST_F(MbMagneticTest, ASceneDocumentSetsTheFieldsAndTheMagnetReference)
{
    // The bundle is zipped in memory, so the scene takes the usual way through bundle and loader
    // without files on disk. Moon comes after Sun and is therefore the latest magnet, while Ship
    // names Sun.
    ASSERT_NE(Engine::AssetBundle::LoadFromMemory(TestSupport::ZipBytes({
                  {"bundle.json", R"({"name": "space", "scenes": ["scenes/Space.json"]})"},
                  {"scenes/Space.json", R"({"objects": [
                      {"name": "Sun", "components": [{"type": "MbMagnetic", "fields": {"gravity": -5, "rotationSpeed": 2}}]},
                      {"name": "Moon", "components": [{"type": "MbMagnetic"}]},
                      {"name": "Ship", "transform": {"position": [0, 4, 0]},
                       "components": [{"type": "MbGravity", "fields": {"m_mbMagnetic": "Sun"}}]}]})"},
              })),
              nullptr);
    ASSERT_TRUE(Engine::SceneLoader::LoadScene("Space"));
    SceneObject* sun = SceneObject::Find("Sun");
    SceneObject* ship = SceneObject::Find("Ship");
    ASSERT_NE(sun, nullptr);
    ASSERT_NE(ship, nullptr);
    MbMagnetic* sunMagnet = sun->GetComponent<MbMagnetic>();
    EXPECT_FLOAT_EQ(sunMagnet->gravity, -5.0f);
    EXPECT_FLOAT_EQ(sunMagnet->rotationSpeed, 2.0f);
    EXPECT_FLOAT_EQ(SceneObject::Find("Moon")->GetComponent<MbMagnetic>()->gravity, -40.0f) << "the default";
    EXPECT_EQ(MbMagnetic::MInstance(), SceneObject::Find("Moon")->GetComponent<MbMagnetic>());

    // Rigid bodies are not a document type of the engine, so the test gives the ship its body.
    RigidBody& body = ship->AddComponent<RigidBody>();
    // Half a second at strength 5 gives a speed of about 2.5. Neither magnet sets a position, so
    // the direction of the pull cannot tell them apart; the speed does, since the default strength
    // of 40 is eight times as large.
    PlayerLoop::Instance().RunFrames(30);
    EXPECT_EQ(ship->GetComponent<MbGravity>()->m_mbMagnetic.Get(), sunMagnet) << "the set magnet, not the latest";
    EXPECT_LT(body.Velocity().y, 0.0f);
    EXPECT_GT(body.Velocity().y, -5.0f) << "pulled with the Sun's strength of 5";
}

}  // namespace
