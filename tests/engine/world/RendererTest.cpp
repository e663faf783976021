/*
 * Covers materials as bags of named values and renderers as holders of material slots. The central
 * rule is sharing: SharedMaterial hands out the object that several renderers may use, while
 * GetMaterial replaces the slot with a private copy on first access. Whoever changes a shared
 * material therefore changes it for every renderer that holds it.
 */
#include "engine/world/Renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/core/SceneObject.h"
#include "support/WorldTestBase.h"

namespace {

using Engine::Material;
using Engine::Renderer;
using Engine::SceneObject;

class RendererTest : public WorldTest::WorldTestBase {};

TEST_F(RendererTest, MaterialPropertiesByKind)
{
    Material material("ParticleClip", "clip");
    material.SetVector("_ClipRect", glm::vec4(-1.0f, -2.0f, 3.0f, 4.0f));
    material.SetFloat("_UseClipRect", 1.0f);
    material.SetColor("_Color", glm::vec4(1.0f, 0.5f, 0.25f, 1.0f));
    material.SetTexture("_MainTex", "particle.png");
    EXPECT_EQ(material.GetVector("_ClipRect"), glm::vec4(-1.0f, -2.0f, 3.0f, 4.0f));
    EXPECT_EQ(material.GetFloat("_UseClipRect"), 1.0f);
    // A colour and a vector are the same kind of value, so what SetColor stored can be read
    // through GetVector.
    EXPECT_EQ(material.GetVector("_Color"), material.GetColor("_Color"));
    EXPECT_EQ(material.GetTexture("_MainTex"), "particle.png");
    // Reading an unknown name gives zero or an empty string, so HasProperty is the way to tell a
    // missing value from a stored zero.
    EXPECT_EQ(material.GetFloat("_Missing"), 0.0f);
    EXPECT_EQ(material.GetVector("_Missing"), glm::vec4(0.0f));
    EXPECT_EQ(material.GetTexture("_Missing"), "");
    EXPECT_TRUE(material.HasProperty("_MainTex"));
    EXPECT_FALSE(material.HasProperty("_Missing"));
    // The names come back sorted across all kinds, not in the order they were set.
    EXPECT_EQ(material.PropertyNames(), (std::vector<std::string>{"_ClipRect", "_Color", "_MainTex", "_UseClipRect"}));
}

TEST_F(RendererTest, SharedMaterialsAreOneObjectAndOwnCopiesAreMadeOnAccess)
{
    auto shared = std::make_shared<Material>("ParticleClip");
    Renderer& first = SceneObject::Create("A").AddComponent<Renderer>();
    Renderer& second = SceneObject::Create("B").AddComponent<Renderer>();
    first.SetSharedMaterial(shared);
    second.SetSharedMaterial(shared);
    first.SharedMaterial()->SetFloat("_UseClipRect", 1.0f);
    EXPECT_EQ(second.SharedMaterial()->GetFloat("_UseClipRect"), 1.0f) << "one material for both";

    std::shared_ptr<Material> own = first.GetMaterial();
    EXPECT_NE(own, shared);
    EXPECT_TRUE(first.IsOwnMaterial(0));
    EXPECT_EQ(first.GetMaterial(), own) << "the copy is made once";
    EXPECT_EQ(first.SharedMaterial(), own) << "the slot now holds the copy";
    own->SetFloat("_UseClipRect", 0.0f);
    EXPECT_EQ(shared->GetFloat("_UseClipRect"), 1.0f);
    EXPECT_EQ(own->ShaderName(), "ParticleClip");

    // The clone points at the same material as its source but does not count as its owner. Its
    // first GetMaterial therefore makes another copy, and changes to the clone leave the source
    // alone.
    SceneObject* copy = SceneObject::Instantiate(first.Owner());
    Renderer* copied = copy->GetComponent<Renderer>();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->SharedMaterial(), own);
    EXPECT_FALSE(copied->IsOwnMaterial(0));
    EXPECT_NE(copied->GetMaterial(), own);

    // Empty slots stay empty and keep their position when the others are copied. A renderer with
    // no slots answers null.
    second.SetSharedMaterials({shared, nullptr, std::make_shared<Material>()});
    const auto materials = second.GetMaterials();
    ASSERT_EQ(materials.size(), 3u);
    EXPECT_NE(materials[0], shared);
    EXPECT_EQ(materials[1], nullptr);
    EXPECT_EQ(second.SharedMaterials(), materials);
    EXPECT_EQ(SceneObject::Create("Empty").AddComponent<Renderer>().GetMaterial(), nullptr);
}

TEST_F(RendererTest, WorldBoundsFollowTheTransform)
{
    Renderer& renderer = SceneObject::Create("A").AddComponent<Renderer>();
    renderer.GetTransform().SetPosition(glm::vec3(1.0f, 2.0f, 3.0f));
    renderer.GetTransform().SetLocalScale(glm::vec3(2.0f));
    // The bounds start as a unit cube around the origin: scale 2 makes the size 2, and the
    // position moves the centre.
    EXPECT_EQ(renderer.WorldBounds(), Engine::Bounds(glm::vec3(1.0f, 2.0f, 3.0f), glm::vec3(2.0f)));
    EXPECT_EQ(Renderer::EnabledRenderers().size(), 1u);
    renderer.Owner().DestroyImmediate();
    EXPECT_TRUE(Renderer::EnabledRenderers().empty());
}

}  // namespace
