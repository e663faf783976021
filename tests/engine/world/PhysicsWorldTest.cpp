/*
 * Checks how rigid bodies move under forces and how rays find colliders, with expected numbers
 * worked out by hand. The motion tests either run whole frames through the player loop, where a
 * step falls in each frame that carries time, or call Simulate directly with a step length of
 * their own. Both ways act on the one PhysicsWorld instance, so gravity set by a test reaches
 * every body that uses it. The ray tests build small scenes from boxes and spheres and query that
 * same world.
 */
#include "engine/world/PhysicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/world/BoxCollider.h"
#include "engine/world/RigidBody.h"
#include "engine/world/SphereCollider.h"
#include "support/WorldTestBase.h"

namespace {

using Engine::BoxCollider;
using Engine::PhysicsWorld;
using Engine::PlayerLoop;
using Engine::RigidBody;
using Engine::SceneObject;
using Engine::SphereCollider;

// Starts each test without gravity, so that a body moves only by what the test applies to it. The
// base class constructor has already run by then and set gravity to -9.81, so this SetUp must come
// after it, as GoogleTest guarantees.
class PhysicsWorldTest : public WorldTest::WorldTestBase {
protected:
    void SetUp() override
    {
        // One physics step per frame: 0.02 s frames and 0.02 s steps.
        PlayerLoop::Instance().SetVirtualDelta(0.02);
        PhysicsWorld::Instance().SetGravity(glm::vec3(0.0f));
    }
};

// A behaviour that pushes its body at every physics step, as game code does.
class Pusher : public Engine::Cloneable<Pusher, Engine::Behaviour> {
public:
    glm::vec3 m_force{0.0f};

protected:
    void FixedUpdate() override { GetComponent<RigidBody>()->AddForce(m_force); }
};

TEST_F(PhysicsWorldTest, ForceGivesVelocityGivesPosition)
{
    SceneObject& ball = SceneObject::Create("Ball");
    RigidBody& body = ball.AddComponent<RigidBody>();
    body.SetMass(2.0f);
    ball.AddComponent<Pusher>().m_force = glm::vec3(4.0f, 0.0f, 0.0f);  // 2 units/s²
    // The first frame has no time; then 50 frames of one step each make one second.
    PlayerLoop::Instance().RunFrames(51);
    // Semi-implicit Euler: v_n = 2 * 0.02 * n; x = sum of v_n * 0.02 = 0.0008 * n(n+1)/2.
    EXPECT_NEAR(body.Velocity().x, 2.0f, 1e-4f);
    // The sum is 0.0008 * 1275 = 1.02, not the 1.0 of the exact formula a * t² / 2. The extra 0.02
    // comes from moving with the velocity already updated in the same step, so another integration
    // order would fail here.
    EXPECT_NEAR(ball.GetTransform().Position().x, 0.0008f * 50 * 51 / 2, 1e-4f);
    // Pusher adds its force again at every step. If old forces stayed in the body they would pile
    // up, and the speed would grow far beyond 2.
    EXPECT_EQ(body.PendingForce(), glm::vec3(0.0f)) << "forces act for one step";
}

TEST_F(PhysicsWorldTest, GravityDragImpulseAndKinematic)
{
    PhysicsWorld::Instance().SetGravity(glm::vec3(0.0f, -10.0f, 0.0f));
    SceneObject& falling = SceneObject::Create("Falling");
    RigidBody& fallingBody = falling.AddComponent<RigidBody>();
    SceneObject& floating = SceneObject::Create("Floating");
    RigidBody& floatingBody = floating.AddComponent<RigidBody>();
    floatingBody.SetUseGravity(false);
    floatingBody.SetDrag(1.0f);
    // An impulse changes the velocity immediately, without waiting for a step, while a force is
    // only collected until the next one.
    floatingBody.AddImpulse(glm::vec3(0.0f, 0.0f, 3.0f));  // mass 1: 3 units/s at once
    EXPECT_EQ(floatingBody.Velocity(), glm::vec3(0.0f, 0.0f, 3.0f));
    SceneObject& lift = SceneObject::Create("Lift");
    RigidBody& liftBody = lift.AddComponent<RigidBody>();
    liftBody.SetIsKinematic(true);
    // A kinematic body takes no speed from this force, and the step puts it at the MovePosition
    // target.
    liftBody.AddForce(glm::vec3(100.0f));
    liftBody.MovePosition(glm::vec3(0.0f, 5.0f, 0.0f));

    // One direct step of half a second, outside the player loop. The falling body first gains -10
    // * 0.5 = -5 units/s and then moves by -5 * 0.5 = -2.5, again with the new velocity.
    PhysicsWorld::Instance().Simulate(0.5f);
    EXPECT_NEAR(fallingBody.Velocity().y, -5.0f, 1e-5f);
    EXPECT_NEAR(falling.GetTransform().Position().y, -2.5f, 1e-5f);
    // Drag divides the speed by 1 + drag * step: 3 / (1 + 1 * 0.5) = 2. Subtracting drag * step as
    // a fraction would give 1.5 instead.
    EXPECT_NEAR(floatingBody.Velocity().z, 3.0f / 1.5f, 1e-5f);
    EXPECT_EQ(lift.GetTransform().Position(), glm::vec3(0.0f, 5.0f, 0.0f));
    EXPECT_EQ(liftBody.Velocity(), glm::vec3(0.0f));
}

TEST_F(PhysicsWorldTest, TorqueTurnsTheBody)
{
    SceneObject& wheel = SceneObject::Create("Wheel");
    RigidBody& body = wheel.AddComponent<RigidBody>();
    // Without angular drag the speed after the step is exactly torque / inertia * time, here 2π /
    // 2 * 1 = π.
    body.SetAngularDrag(0.0f);
    body.SetInertia(2.0f);
    body.AddTorque(glm::vec3(0.0f, glm::pi<float>() * 2.0f, 0.0f));  // π rad/s² for one step
    PhysicsWorld::Instance().Simulate(1.0f);
    EXPECT_NEAR(body.AngularVelocity().y, glm::pi<float>(), 1e-5f);
    // Half a turn about +Y: forward points backwards.
    const glm::vec3 forward = wheel.GetTransform().Forward();
    EXPECT_NEAR(forward.z, -1.0f, 1e-4f);
    body.MoveRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // The body still turns at π rad/s from the first step. Without this line the second step would
    // add another half turn to the rotation just asked for. The quaternion above takes w first, so
    // it is the identity.
    body.SetAngularVelocity(glm::vec3(0.0f));
    PhysicsWorld::Instance().Simulate(1.0f);
    EXPECT_NEAR(wheel.GetTransform().Forward().z, 1.0f, 1e-5f);
}

TEST_F(PhysicsWorldTest, BadValuesAreRefusedAndDisabledBodiesRest)
{
    SceneObject& ball = SceneObject::Create("Ball");
    RigidBody& body = ball.AddComponent<RigidBody>();
    // Each refused call leaves the earlier value in place, here the starting mass of 1 and drag of
    // 0. One NaN or infinite component is enough to refuse a whole vector, which keeps such values
    // from spreading into velocity and position.
    body.SetMass(0.0f);
    body.SetMass(-1.0f);
    body.SetDrag(-1.0f);
    body.AddForce(glm::vec3(NAN, 0.0f, 0.0f));
    body.SetVelocity(glm::vec3(INFINITY));
    EXPECT_EQ(body.Mass(), 1.0f);
    EXPECT_EQ(body.Drag(), 0.0f);
    EXPECT_EQ(body.PendingForce(), glm::vec3(0.0f));
    EXPECT_EQ(body.Velocity(), glm::vec3(0.0f));
    EXPECT_EQ(PhysicsWorld::Instance().BodyCount(), 1u);

    body.SetVelocity(glm::vec3(1.0f, 0.0f, 0.0f));
    // Disabling takes the body out of the world's list, so its velocity of 1 no longer moves it.
    // Left enabled, it would drift 0.02 units in each frame that carries time.
    body.SetEnabled(false);
    EXPECT_EQ(PhysicsWorld::Instance().BodyCount(), 0u);
    PlayerLoop::Instance().RunFrames(5);
    EXPECT_EQ(ball.GetTransform().Position(), glm::vec3(0.0f));
    ball.DestroyImmediate();
    PlayerLoop::Instance().RunFrames(2);  // nothing left that could dangle
}

// Adds helpers that place one collider on an object of its own. Box sizes are full edge lengths,
// not half extents, and spheres stay on the layer a new object has.
class RayCastTest : public PhysicsWorldTest {
protected:
    BoxCollider& Box(const char* name, const glm::vec3& position, const glm::vec3& size, int layer = 0)
    {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetPosition(position);
        object.SetLayer(layer);
        BoxCollider& box = object.AddComponent<BoxCollider>();
        box.SetSize(size);
        return box;
    }
    SphereCollider& Ball(const char* name, const glm::vec3& position, float radius)
    {
        SceneObject& object = SceneObject::Create(name);
        object.GetTransform().SetPosition(position);
        SphereCollider& sphere = object.AddComponent<SphereCollider>();
        sphere.SetRadius(radius);
        return sphere;
    }
};

TEST_F(RayCastTest, ClosestHitWithPointNormalDistanceAndCollider)
{
    // The faces that the expected points rely on: the ground's top is at -0.5 + 0.5 = 0, the
    // ball's top at 3 + 1 = 4, and the wall's near side at 10 - 1 = 9. The wall alone is on layer
    // 8.
    Box("Ground", glm::vec3(0.0f, -0.5f, 0.0f), glm::vec3(100.0f, 1.0f, 100.0f));
    Ball("Ball", glm::vec3(0.0f, 3.0f, 0.0f), 1.0f);
    Box("Wall", glm::vec3(10.0f, 0.0f, 0.0f), glm::vec3(2.0f, 10.0f, 10.0f), 8);
    struct Case {
        glm::vec3 origin;
        glm::vec3 direction;
        float maxDistance;
        std::uint32_t mask;
        const char* hitName;  // null: a miss
        glm::vec3 point;
        glm::vec3 normal;
    };
    const std::uint32_t all = Engine::Layers::kAllLayers;
    // The third ray needs 10 units to reach the ground but may go only 5. The rays along +X at
    // height 0.5 pass above the ground and below the ball, whose lowest point is 2, so the layer
    // mask alone decides whether the wall is hit. A ray that starts inside the ball passes through
    // it to the ground, and a zero direction is a miss.
    const Case cases[] = {
        {{0, 10, 0}, {0, -1, 0}, 100, all, "Ball", {0, 4, 0}, {0, 1, 0}},
        {{5, 10, 0}, {0, -1, 0}, 100, all, "Ground", {5, 0, 0}, {0, 1, 0}},
        {{5, 10, 0}, {0, -1, 0}, 5, all, nullptr, {}, {}},
        {{0, 0.5f, 0}, {1, 0, 0}, 100, all, "Wall", {9, 0.5f, 0}, {-1, 0, 0}},
        {{0, 0.5f, 0}, {1, 0, 0}, 100, Engine::Layers::ToMask(0), nullptr, {}, {}},
        {{0, 10, 0}, {0, 1, 0}, 100, all, nullptr, {}, {}},
        {{0, 3, 0}, {0, -1, 0}, 100, all, "Ground", {0, 0, 0}, {0, 1, 0}},  // starts inside the ball
        {{0, 10, 0}, {0, 0, 0}, 100, all, nullptr, {}, {}},
    };
    for (const Case& c : cases) {
        const auto hit = PhysicsWorld::Instance().RayCast(c.origin, c.direction, c.maxDistance, c.mask);
        const std::string what = c.hitName ? c.hitName : "miss";
        if (c.hitName == nullptr) {
            EXPECT_FALSE(hit.has_value()) << what;
            // A miss carries no result, so the checks that read through the optional must be
            // skipped.
            continue;
        }
        ASSERT_TRUE(hit.has_value()) << what;
        ASSERT_TRUE(hit->collider) << what;
        EXPECT_EQ(hit->collider->Owner().Name(), c.hitName);
        EXPECT_NEAR(glm::distance(hit->point, c.point), 0.0f, 1e-4f) << what;
        EXPECT_NEAR(glm::distance(hit->normal, c.normal), 0.0f, 1e-4f) << what;
        EXPECT_NEAR(hit->distance, glm::distance(c.origin, c.point), 1e-4f) << what;
    }
}

TEST_F(RayCastTest, TurnedAndScaledBoxes)
{
    // The box has edges of 2, so half the diagonal of its square cross-section is sqrt(2), the
    // reach towards the ray after a 45 degree turn.
    BoxCollider& box = Box("Turned", glm::vec3(0.0f, 0.0f, 10.0f), glm::vec3(2.0f));
    Engine::Transform& transform = box.GetTransform();
    transform.SetRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0.0f, 1.0f, 0.0f)));
    auto hit = PhysicsWorld::Instance().RayCast(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(hit.has_value());
    // The nearest edge of a box turned by 45 degrees is sqrt(2) in front of its centre.
    EXPECT_NEAR(hit->distance, 10.0f - std::sqrt(2.0f), 1e-4f);
    // The ray meets an edge shared by two faces, and either face's normal would do. Only its unit
    // length and its turn towards the ray's origin are checked.
    EXPECT_NEAR(glm::length(hit->normal), 1.0f, 1e-5f);
    EXPECT_LT(hit->normal.z, 0.0f);

    transform.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    // Scaling happens on the box's own axes: half the depth becomes 1 * 3 = 3, so the near face is
    // at 10 - 3 = 7 and the bounds are 6 deep.
    transform.SetLocalScale(glm::vec3(1.0f, 1.0f, 3.0f));
    hit = PhysicsWorld::Instance().RayCast(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(hit.has_value());
    EXPECT_NEAR(hit->distance, 7.0f, 1e-4f);
    EXPECT_EQ(box.WorldBounds(), Engine::Bounds(glm::vec3(0.0f, 0.0f, 10.0f), glm::vec3(2.0f, 2.0f, 6.0f)));

    box.Owner().SetActive(false);
    EXPECT_FALSE(PhysicsWorld::Instance().RayCast(glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f)).has_value());
}

TEST_F(RayCastTest, SphereBoundsFollowTheLargestScaleAndTheBodyIsFound)
{
    SphereCollider& sphere = Ball("Ball", glm::vec3(1.0f, 2.0f, 3.0f), 0.5f);
    // A sphere stays a sphere under uneven scale. The radius takes the largest factor, 0.5 * 4 =
    // 2, which makes the bounds a cube with edges of 4.
    sphere.GetTransform().SetLocalScale(glm::vec3(1.0f, 4.0f, -2.0f));
    EXPECT_FLOAT_EQ(sphere.WorldRadius(), 2.0f);
    EXPECT_EQ(sphere.WorldBounds(), Engine::Bounds(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(4.0f)));
    EXPECT_EQ(sphere.AttachedRigidBody(), nullptr);
    SceneObject& parent = SceneObject::Create("Parent");
    RigidBody& body = parent.AddComponent<RigidBody>();
    // The collider's own object has no body, so the one found after this call comes from the
    // parent.
    sphere.Owner().SetParent(&parent);
    EXPECT_EQ(sphere.AttachedRigidBody(), &body);
    sphere.SetRadius(-1.0f);
    EXPECT_EQ(sphere.Radius(), 0.5f);
}

}  // namespace
