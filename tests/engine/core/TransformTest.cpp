/*
 * Checks how local position, rotation and scale combine down the parent chain into world values,
 * and how setters for world values work back to local ones. Most cases use a parent at x = 10,
 * turned a quarter about z and scaled by 2, because such a parent shows a wrong order of scaling,
 * turning and moving. The rest covers reparenting, rotations of odd length and transforms of a
 * derived type.
 */
#include "engine/core/Transform.h"

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>

#include "engine/core/SceneObject.h"
#include "support/Probe.h"

namespace {

using Engine::SceneObject;

// Rotations leave small rounding errors, so each axis is compared within 0.0001 and not for
// equality.
void ExpectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-4f);
    EXPECT_NEAR(actual.y, expected.y, 1e-4f);
    EXPECT_NEAR(actual.z, expected.z, 1e-4f);
}

class TransformTest : public ::testing::Test, public EngineTest::EngineTestBase {};

// Turns +x into +y and +y into -x, which is what the expected values below are worked out from.
const glm::quat kQuarterTurnZ = glm::angleAxis(glm::half_pi<float>(), glm::vec3(0.0f, 0.0f, 1.0f));

TEST_F(TransformTest, WorldValuesCombineTheParentChain)
{
    SceneObject& parent = SceneObject::Create("P");
    Engine::Transform& parentTransform = parent.GetTransform();
    parentTransform.SetLocalPosition({10.0f, 0.0f, 0.0f});
    parentTransform.SetLocalRotation(kQuarterTurnZ);
    parentTransform.SetLocalScale({2.0f, 2.0f, 2.0f});
    Engine::Transform& child = parent.CreateChild("C").GetTransform();
    child.SetLocalPosition({1.0f, 0.0f, 0.0f});

    ExpectNear(child.Position(), {10.0f, 2.0f, 0.0f});  // scaled by 2, turned a quarter about z
    ExpectNear(child.LossyScale(), {2.0f, 2.0f, 2.0f});
    ExpectNear(child.Up(), {-1.0f, 0.0f, 0.0f});
    ExpectNear(child.InverseTransformPoint(child.Position()), {0.0f, 0.0f, 0.0f});
    ExpectNear(glm::vec3(child.LocalToWorldMatrix() * glm::vec4(0, 0, 0, 1)), child.Position());
    ExpectNear(glm::vec3(child.WorldToLocalMatrix() * glm::vec4(10.0f, 2.0f, 0.0f, 1.0f)), {0.0f, 0.0f, 0.0f});

    // Sets the world position. It is the parent's own origin, so the local position has to come
    // out as zero.
    child.SetPosition({10.0f, 0.0f, 0.0f});
    ExpectNear(child.LocalPosition(), {0.0f, 0.0f, 0.0f});
    // glm::quat takes w first, so this is the identity. As a world rotation it makes the local one
    // cancel the parent's turn.
    child.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    ExpectNear(child.Up(), {0.0f, 1.0f, 0.0f});
}

TEST_F(TransformTest, ReparentingKeepsWorldOrLocalPlacement)
{
    struct Case {
        const char* name;
        bool keepWorld;
        glm::vec3 expectedLocal;
        glm::vec3 expectedWorld;
        glm::vec3 expectedLocalScale;
    };
    // Keeping the world: (5,0,0) - (10,0,0) = (-5,0,0), turned back a quarter gives (0,5,0),
    // halved gives (0,2.5,0). Keeping the local values: (5,0,0) doubled is (10,0,0), turned is
    // (0,10,0), and adding the parent's position gives (10,10,0).
    const Case cases[] = {
        {"keep the world placement", true, {0.0f, 2.5f, 0.0f}, {5.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}},
        {"keep the local values", false, {5.0f, 0.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SceneObject& object = SceneObject::Create("Object");
        object.GetTransform().SetLocalPosition({5.0f, 0.0f, 0.0f});
        SceneObject& parent = SceneObject::Create("Parent");
        parent.GetTransform().SetLocalPosition({10.0f, 0.0f, 0.0f});
        parent.GetTransform().SetLocalRotation(kQuarterTurnZ);
        parent.GetTransform().SetLocalScale({2.0f, 2.0f, 2.0f});

        ASSERT_TRUE(object.GetTransform().SetParent(&parent.GetTransform(), test.keepWorld));
        EXPECT_EQ(object.GetTransform().Parent(), &parent.GetTransform());
        ExpectNear(object.GetTransform().LocalPosition(), test.expectedLocal);
        ExpectNear(object.GetTransform().Position(), test.expectedWorld);
        ExpectNear(object.GetTransform().LocalScale(), test.expectedLocalScale);

        // And back to the root keeping the world placement.
        ASSERT_TRUE(object.GetTransform().SetParent(nullptr, true));
        EXPECT_EQ(object.Parent(), nullptr);
        ExpectNear(object.GetTransform().Position(), test.expectedWorld);
        object.DestroyImmediate();
        parent.DestroyImmediate();
    }
}

TEST_F(TransformTest, AZeroRotationIsRefused)
{
    Engine::Transform& transform = SceneObject::Create("A").GetTransform();
    // Has length 3 and must be stored normalized.
    transform.SetLocalRotation(kQuarterTurnZ * 3.0f);
    EXPECT_NEAR(glm::length(transform.LocalRotation()), 1.0f, 1e-6f);
    // A zero quaternion has no direction to normalize, so the transform must still hold a unit
    // rotation afterwards.
    transform.SetLocalRotation(glm::quat(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(glm::length(transform.LocalRotation()), 1.0f, 1e-6f);
}

// A derived transform type (a UI rectangle, say) replaces the plain one and keeps the placement.
class Box : public Engine::Cloneable<Box, Engine::Transform> {
public:
    glm::vec2 m_size{100.0f, 50.0f};
};

TEST_F(TransformTest, ADerivedTransformReplacesThePlainOneAndIsCloned)
{
    SceneObject& object = SceneObject::Create("A");
    object.GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});
    Box& box = object.UseTransform<Box>();
    EXPECT_EQ(&object.GetTransform(), &box);
    EXPECT_EQ(box.LocalPosition(), glm::vec3(1.0f, 2.0f, 3.0f));
    // Asking again for a type that is already in place gives back the same transform and does not
    // build a new one.
    EXPECT_EQ(&object.UseTransform<Box>(), &box);
    box.m_size = {7.0f, 8.0f};

    SceneObject* copy = SceneObject::Instantiate(object);
    // The cast succeeds only if the clone was made with its real type; a copy made as a plain
    // Transform would lose m_size.
    auto* copiedBox = dynamic_cast<Box*>(&copy->GetTransform());
    ASSERT_NE(copiedBox, nullptr);
    EXPECT_EQ(copiedBox->m_size, glm::vec2(7.0f, 8.0f));
    EXPECT_EQ(copy->GetComponent<Engine::Transform>(), copiedBox);
}

}  // namespace
