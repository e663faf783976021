/*
 * Pins down the mapping between layer names and layer numbers, and the 32-bit masks built from
 * those numbers. Valid layers run from 0 to 31, one per mask bit; an unknown name reads as -1 and
 * an unnamed or out-of-range layer as an empty string. Names set in a test are shared static
 * state, which the fixture's base class puts back around each test.
 */
#include "engine/world/Layers.h"

#include <gtest/gtest.h>

#include "support/WorldTestBase.h"

namespace {

using Engine::Layers;

class LayersTest : public WorldTest::WorldTestBase {};

TEST_F(LayersTest, BuiltInNamesMapBothWays)
{
    struct Case {
        const char* name;
        int layer;
    };
    // The lookup is exact, so "default" does not find "Default". An empty name finds nothing,
    // although layers such as 7 have an empty name.
    const Case cases[] = {{"Default", 0}, {"UI", 5}, {"Ground", -1}, {"", -1}, {"default", -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(Layers::NameToLayer(c.name), c.layer) << c.name;
    }
    EXPECT_EQ(Layers::LayerToName(0), "Default");
    EXPECT_EQ(Layers::LayerToName(5), "UI");
    EXPECT_EQ(Layers::LayerToName(7), "");
    EXPECT_EQ(Layers::LayerToName(-1), "");
    EXPECT_EQ(Layers::LayerToName(32), "");
}

TEST_F(LayersTest, NamesAreSettableAndUniqueAcrossLayers)
{
    EXPECT_TRUE(Layers::SetLayerName(8, "Ground"));
    EXPECT_EQ(Layers::NameToLayer("Ground"), 8);
    EXPECT_FALSE(Layers::SetLayerName(9, "Ground"));  // already layer 8's
    EXPECT_EQ(Layers::LayerToName(9), "");
    EXPECT_TRUE(Layers::SetLayerName(8, "Ground"));  // renaming to its own name is fine
    EXPECT_FALSE(Layers::SetLayerName(32, "Sky"));
    EXPECT_FALSE(Layers::SetLayerName(-1, "Sky"));
    // An empty name clears the layer, after which "Ground" no longer resolves.
    EXPECT_TRUE(Layers::SetLayerName(8, ""));
    EXPECT_EQ(Layers::NameToLayer("Ground"), -1);
    EXPECT_TRUE(Layers::SetLayerName(31, "Top"));
    Layers::ResetLayerNames();
    EXPECT_EQ(Layers::NameToLayer("Top"), -1);
    EXPECT_EQ(Layers::NameToLayer("UI"), 5);
}

TEST_F(LayersTest, Masks)
{
    ASSERT_TRUE(Layers::SetLayerName(31, "Top"));
    EXPECT_EQ(Layers::ToMask(0), 1u);
    EXPECT_EQ(Layers::ToMask(31), 0x80000000u);
    EXPECT_EQ(Layers::ToMask(-1), 0u);
    EXPECT_EQ(Layers::ToMask(32), 0u);
    // Bits 0, 5 and 31 give 0x1 + 0x20 + 0x80000000; the unknown name adds no bit.
    EXPECT_EQ(Layers::GetMask({"Default", "UI", "Top", "Nothing"}), 0x80000021u);
    EXPECT_TRUE(Layers::MaskContains(Layers::kAllLayers, 17));
    EXPECT_FALSE(Layers::MaskContains(Layers::ToMask(5), 4));
    EXPECT_FALSE(Layers::MaskContains(Layers::kAllLayers, 40));
}

}  // namespace
