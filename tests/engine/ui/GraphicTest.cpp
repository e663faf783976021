/*
 * Exercises UI graphics on the way from a changed property to the mesh held by the canvas
 * renderer. A setter marks the graphic dirty and queues it with the rebuild registry; a frame or
 * ForceUpdateCanvases then builds the mesh, lets enabled mesh effects alter it and leaves it in
 * the renderer, where the tests read it back. Further tests check text measuring and alignment,
 * index checks in the mesh builder and culling by a mask. The player loop and the registry are
 * shared by the whole process, so the fixture resets both around each test.
 */
#include "engine/ui/Graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/CanvasRenderer.h"
#include "engine/ui/MeshEffect.h"
#include "engine/ui/ProfilerMarker.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "engine/world/Material.h"

namespace {

using Engine::PlayerLoop;
using Engine::SceneObject;
using namespace Engine::UI;

// Moves every vertex right by a fixed amount and counts its calls.
class Shift : public Engine::Cloneable<Shift, MeshEffect> {
public:
    void ModifyMesh(MeshBuilder& mesh) override
    {
        ++calls;
        for (UiVertex& vertex : mesh.Vertices()) {
            vertex.position.x += 5.0f;
        }
    }
    // Tells a rebuild that left the effect out from one that ran it, which positions alone would
    // not show.
    int calls = 0;
};

class GraphicTest : public ::testing::Test {
protected:
    GraphicTest()
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        CanvasRebuildRegistry::Clear();
        root = &SceneObject::Create("Canvas");
        // The tests hang their graphics below this object, so each finds a canvas above it.
        root->AddComponent<Canvas>();
    }
    ~GraphicTest() override
    {
        PlayerLoop::Instance().Reset();
        CanvasRebuildRegistry::Clear();
    }
    static void Frame() { PlayerLoop::Instance().RunFrame(); }

    SceneObject* root = nullptr;
};

TEST_F(GraphicTest, AGraphicIsBuiltOnceWhenDirtyAndNotAgainUntilItChanges)
{
    UiImage& image = root->CreateChild("bar").AddComponent<UiImage>();
    // Adding the component is enough to queue it for a rebuild and to put a CanvasRenderer beside
    // it.
    EXPECT_TRUE(CanvasRebuildRegistry::IsGraphicPending(image));
    EXPECT_NE(image.GetComponent<CanvasRenderer>(), nullptr);
    image.SetColor(glm::vec4(1, 0, 0, 1));
    image.SetFillAmount(0.5f);
    Frame();
    // The creation and both setters fall before the frame and share one queue entry, so they cost
    // one build together.
    EXPECT_EQ(image.MeshBuildCount(), 1u);
    EXPECT_FALSE(image.VerticesDirty());
    const CanvasRenderer& renderer = *image.GetComponent<CanvasRenderer>();
    EXPECT_EQ(renderer.GetMaterial(), Graphic::DefaultMaterial());
    ASSERT_EQ(renderer.Mesh().VertexCount(), 4u);
    EXPECT_EQ(renderer.Mesh().GetVertex(0).color, glm::vec4(1, 0, 0, 1));

    Frame();
    image.SetColor(glm::vec4(1, 0, 0, 1));  // no change: stays clean
    Frame();
    EXPECT_EQ(image.MeshBuildCount(), 1u);

    auto material = std::make_shared<Engine::Material>("UI/Tinted");
    image.SetMaterial(material);
    // The material has a dirty flag of its own, apart from the one for vertices, so it can change
    // without a new mesh.
    EXPECT_TRUE(image.MaterialDirty());
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(renderer.GetMaterial(), material);
    EXPECT_EQ(image.MeshBuildCount(), 1u);  // a material change does not rebuild the mesh
}

TEST_F(GraphicTest, FillAmountCutsTheQuadAndItsSpriteUvs)
{
    UiImage& image = root->CreateChild("bar").AddComponent<UiImage>();
    Engine::Sprite sprite;
    // The four numbers are left, bottom, right and top: vertex 0 of the mesh gets (0.25, 0.5) and
    // vertex 2 of a full image gets (0.75, 1.0).
    ASSERT_TRUE(sprite.SetOuterUv(glm::vec4(0.25f, 0.5f, 0.75f, 1.0f)));
    // A single NaN refuses the whole rectangle, and the earlier one stays in place.
    EXPECT_FALSE(sprite.SetOuterUv(glm::vec4(std::nanf(""), 0, 1, 1)));
    EXPECT_EQ(sprite.OuterUv(), glm::vec4(0.25f, 0.5f, 0.75f, 1.0f));
    image.SetSprite(sprite);
    image.SetType(UiImageType::Filled);

    struct Case {
        float set;
        float stored;
        std::size_t vertices;
        float uvRight;
    };
    // The right edge is the left edge plus the fill times the sprite's width of 0.5: a fill of 0.5
    // gives 0.25 + 0.25 = 0.5, and 0.2 gives 0.25 + 0.1 = 0.35. The rows share one image, so their
    // order matters: the NaN row expects 0 because the row before it left 0.
    const Case cases[] = {
        {0.5f, 0.5f, 4, 0.5f},  {1.7f, 1.0f, 4, 0.75f},
        {-3.0f, 0.0f, 0, 0.0f}, {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0, 0.0f},  // refused, keeps 0
        {0.2f, 0.2f, 4, 0.35f},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.set);
        image.SetFillAmount(test.set);
        EXPECT_EQ(image.FillAmount(), test.stored);
        Canvas::ForceUpdateCanvases();
        const MeshBuilder& mesh = image.GetComponent<CanvasRenderer>()->Mesh();
        // A fill of zero builds no vertices at all, which is why the corners are read only when
        // there are four.
        ASSERT_EQ(mesh.VertexCount(), test.vertices);
        if (test.vertices == 4) {
            EXPECT_EQ(mesh.GetVertex(0).uv, glm::vec2(0.25f, 0.5f));
            EXPECT_FLOAT_EQ(mesh.GetVertex(2).uv.x, test.uvRight);
            EXPECT_EQ(mesh.GetVertex(2).uv.y, 1.0f);
            EXPECT_EQ(mesh.TriangleCount(), 2u);
        }
    }
    // The fill amount is still 0.2 from the last row. The Simple type ignores it, so the right
    // edge returns to the full 0.75.
    image.SetType(UiImageType::Simple);
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(image.GetComponent<CanvasRenderer>()->Mesh().GetVertex(2).uv, glm::vec2(0.75f, 1.0f));
}

TEST_F(GraphicTest, MeshEffectsModifyTheBuiltMeshOnlyWhileEnabled)
{
    SceneObject& object = root->CreateChild("label");
    UiImage& image = object.AddComponent<UiImage>();
    Shift& shift = object.AddComponent<Shift>();
    Frame();
    EXPECT_EQ(shift.calls, 1);
    // The object has no sized rectangle, so its corners lie at 0 and the shift shows up as exactly
    // 5.
    EXPECT_EQ(image.GetComponent<CanvasRenderer>()->Mesh().GetVertex(0).position.x, 5.0f);

    shift.SetEnabled(false);  // the graphic is rebuilt without it
    EXPECT_TRUE(image.VerticesDirty());
    Frame();
    EXPECT_EQ(shift.calls, 1);
    // The mesh is built afresh and not edited in place, so nothing of the earlier shift remains.
    EXPECT_EQ(image.GetComponent<CanvasRenderer>()->Mesh().GetVertex(0).position.x, 0.0f);
    EXPECT_EQ(image.MeshBuildCount(), 2u);
}

TEST_F(GraphicTest, DisabledAndDestroyedGraphicsLeaveTheRebuild)
{
    UiImage& kept = root->CreateChild("kept").AddComponent<UiImage>();
    UiImage& hidden = root->CreateChild("hidden").AddComponent<UiImage>();
    SceneObject& doomed = root->CreateChild("doomed");
    doomed.AddComponent<UiImage>();
    hidden.SetEnabled(false);
    // Disabling takes the graphic out of the queue at once, before any frame has run.
    EXPECT_FALSE(CanvasRebuildRegistry::IsGraphicPending(hidden));
    doomed.DestroyImmediate();
    Frame();
    EXPECT_EQ(kept.MeshBuildCount(), 1u);
    EXPECT_EQ(hidden.MeshBuildCount(), 0u);
    // Only kept is rebuilt, and a graphic gets two calls: PreRender and GraphicRebuild.
    EXPECT_EQ(CanvasRebuildRegistry::LastRebuildCalls(), 2u);

    // Enabling queues the graphic again, so the build it missed happens in the next frame.
    hidden.SetEnabled(true);
    Frame();
    EXPECT_EQ(hidden.MeshBuildCount(), 1u);
}

TEST_F(GraphicTest, CanvasRendererAlphaIsClampedAndGraphicsFindTheirCanvas)
{
    SceneObject& bullet = root->CreateChild("page_0").CreateChild("light");
    UiImage& image = bullet.AddComponent<UiImage>();
    CanvasRenderer& renderer = *bullet.GetComponent<CanvasRenderer>();
    // Pairs of the value set and the value expected, clamped to the range 0 to 1.
    const float values[][2] = {{0.0f, 0.0f}, {1.0f, 1.0f}, {0.4f, 0.4f}, {2.0f, 1.0f}, {-1.0f, 0.0f}};
    for (const auto& value : values) {
        renderer.SetAlpha(value[0]);
        EXPECT_EQ(renderer.Alpha(), value[1]);
    }
    // NaN must not reach the stored alpha, which still reads 0 as it did after the last pair.
    renderer.SetAlpha(std::nanf(""));
    EXPECT_EQ(renderer.Alpha(), 0.0f);

    Canvas& canvas = *root->GetComponent<Canvas>();
    canvas.SetSortOrder(3);
    // Neither the light object nor its parent carries a canvas yet, so the search climbs two
    // levels to the root.
    EXPECT_EQ(image.GetCanvas(), &canvas);
    EXPECT_TRUE(canvas.IsRootCanvas());
    EXPECT_EQ(image.RaycastSortOrder(), 3);
    EXPECT_TRUE(image.AcceptsRaycast());
    image.SetRaycastTarget(false);
    EXPECT_FALSE(image.AcceptsRaycast());

    // A canvas below another one is not a root, yet RootCanvas still leads from it to the top one.
    Canvas& nested = bullet.AddComponent<Canvas>();
    EXPECT_FALSE(nested.IsRootCanvas());
    EXPECT_EQ(&nested.RootCanvas(), &canvas);
    // A scale of zero is not taken over; the factor still reads 1.
    nested.SetScaleFactor(0.0f);
    EXPECT_EQ(nested.ScaleFactor(), 1.0f);
}

TEST_F(GraphicTest, TextSizesFollowTheFixedAdvanceMetric)
{
    UiText& text = root->CreateChild("tip").AddComponent<UiText>();
    text.SetFontSize(20);
    struct Case {
        const char* text;
        bool rich;
        float width;
        float height;
        std::size_t glyphs;
    };
    // At size 20 a Latin character advances 10 and a Chinese one 20, so "(46%)" is 5 × 10 = 50
    // wide and four Chinese characters are 80. The width is that of the longest line. A newline
    // counts as a glyph but adds no width: "ab\nabcd" has 2 + 1 + 4 = 7 glyphs and is 4 × 10 = 40
    // wide.
    const Case cases[] = {
        {"", true, 0.0f, 0.0f, 0},
        {"(46%)", true, 50.0f, 20.0f, 5},
        {"资源更新", true, 80.0f, 20.0f, 4},
        {"ab\nabcd", true, 40.0f, 40.0f, 7},
        {"<color=#ff0000>red</color> <b>x</b>", true, 50.0f, 20.0f, 5},
        {"<color=#ff0000>red</color>", false, 260.0f, 20.0f, 26},
        {"a<unknown>b", true, 110.0f, 20.0f, 11},
        {"<b>unclosed", true, 80.0f, 20.0f, 8},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        // With rich text on, known tags are left out even when they are never closed, so
        // "<b>unclosed" has 8 glyphs, while an unknown tag stays as plain text and "a<unknown>b"
        // has 11. With it off, every character of the colour example counts: 26 × 10 = 260.
        text.SetSupportRichText(test.rich);
        text.SetText(test.text);
        EXPECT_FLOAT_EQ(text.PreferredWidth(), test.width);
        EXPECT_FLOAT_EQ(text.PreferredHeight(), test.height);
        Canvas::ForceUpdateCanvases();
        // Each glyph takes four vertices, the newline included, so glyph n starts at vertex 4 × n.
        EXPECT_EQ(text.GetComponent<CanvasRenderer>()->Mesh().VertexCount(), test.glyphs * 4);
    }

    text.SetLineSpacing(1.5f);
    text.SetText("a\nb");
    // Two lines of 20 × 1.5 = 30 each, so the spacing also applies to the last line.
    EXPECT_FLOAT_EQ(text.PreferredHeight(), 60.0f);
    Canvas::ForceUpdateCanvases();
    // The glyphs are "a", the newline and "b", so "b" is glyph 2 and starts at vertex 8.
    const MeshBuilder& mesh = text.GetComponent<CanvasRenderer>()->Mesh();
    // The second line starts one line height (20 × 1.5) below the first, at the left edge.
    EXPECT_FLOAT_EQ(mesh.GetVertex(0).position.y - mesh.GetVertex(8).position.y, 30.0f);
    EXPECT_EQ(mesh.GetVertex(8).position.x, mesh.GetVertex(0).position.x);

    // A negative size and an infinite spacing are both refused, and the earlier values stay.
    text.SetFontSize(-1);
    text.SetLineSpacing(std::numeric_limits<float>::infinity());
    EXPECT_EQ(text.FontSize(), 20);
    EXPECT_EQ(text.LineSpacing(), 1.5f);
}

TEST_F(GraphicTest, TextLinesSitInTheirRectangleAsTheAlignmentSays)
{
    SceneObject& object = root->CreateChild("title");
    object.UseTransform<UiRect>().SetSizeDelta({100.0f, 100.0f});
    UiText& text = object.AddComponent<UiText>();
    text.SetFontSize(20);
    text.SetText("ab\nabcd");
    struct Case {
        TextAnchor alignment;
        float firstLineX;
        float secondLineX;
        float top;
    };
    // The rectangle spans -50..50 both ways; the lines are 20 and 40 wide, 40 high together.
    const Case cases[] = {
        {TextAnchor::UpperLeft, -50.0f, -50.0f, 50.0f},    {TextAnchor::UpperCenter, -10.0f, -20.0f, 50.0f},
        {TextAnchor::UpperRight, 30.0f, 10.0f, 50.0f},     {TextAnchor::MiddleLeft, -50.0f, -50.0f, 20.0f},
        {TextAnchor::MiddleCenter, -10.0f, -20.0f, 20.0f}, {TextAnchor::LowerRight, 30.0f, 10.0f, -10.0f},
    };
    // Centred lines start at minus half their width, -10 and -20, and right-aligned ones at 50
    // minus their width, 30 and 10. The top of the block is 50 for upper, half of its height, 20,
    // for middle, and -50 + 40 = -10 for lower.
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.alignment));
        text.SetAlignment(test.alignment);
        const std::vector<UiText::Glyph> glyphs = text.Layout();
        ASSERT_EQ(glyphs.size(), 7u);
        EXPECT_FLOAT_EQ(glyphs[0].x, test.firstLineX);
        // Glyph 2 is the newline, so the second line begins at glyph 3.
        EXPECT_FLOAT_EQ(glyphs[3].x, test.secondLineX);
        EXPECT_FLOAT_EQ(glyphs[0].top, test.top);
        EXPECT_FLOAT_EQ(glyphs[3].top, test.top - 20.0f);
        // Sizes do not depend on where the lines sit.
        EXPECT_FLOAT_EQ(text.PreferredWidth(), 40.0f);
        EXPECT_FLOAT_EQ(text.PreferredHeight(), 40.0f);
        Canvas::ForceUpdateCanvases();
        // The mesh has to use the same positions that Layout reports.
        EXPECT_FLOAT_EQ(text.GetComponent<CanvasRenderer>()->Mesh().GetVertex(0).position.x, test.firstLineX);
    }
}

TEST_F(GraphicTest, MeshBuilderRefusesTrianglesPastItsVertices)
{
    MeshBuilder mesh;
    const std::uint32_t first = mesh.AddVertex(UiVertex{});
    mesh.AddVertex(UiVertex{});
    // Only vertices 0 and 1 exist here, so index 2 is refused. The same call succeeds once a third
    // vertex is added.
    EXPECT_FALSE(mesh.AddTriangle(first, first + 1, first + 2));
    mesh.AddVertex(UiVertex{});
    EXPECT_TRUE(mesh.AddTriangle(first, first + 1, first + 2));
    EXPECT_FALSE(mesh.AddQuad(0, 1, 2, 3));
    EXPECT_FALSE(mesh.SetVertex(3, UiVertex{}));
    // Reading past the end gives a default vertex and leaves the mesh as it is.
    EXPECT_EQ(mesh.GetVertex(9), UiVertex{});
    // The refused quad was dropped as a whole: its first three indexes were valid, yet no triangle
    // of it was kept.
    EXPECT_EQ(mesh.TriangleCount(), 1u);
    mesh.Clear();
    EXPECT_EQ(mesh.VertexCount(), 0u);
    EXPECT_EQ(mesh.Indices().size(), 0u);

    ProfilerMarker::Scope marker("Scrollbar.value");  // names a span; changes nothing
    ProfilerMarker::Begin("CUiScrollRect.value");
    ProfilerMarker::End();
}

TEST_F(GraphicTest, AnImageCoversItsRectangleAndFollowsItsSize)
{
    SceneObject& bar = root->CreateChild("bar");
    UiRect& rect = bar.UseTransform<UiRect>();
    rect.SetSizeDelta({100, 50});
    // A pivot of (0, 0) puts the lower left corner at the local origin, so the opposite corner,
    // vertex 2, lies at the size itself.
    rect.SetPivot({0, 0});
    UiImage& image = bar.AddComponent<UiImage>();
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(image.LocalRect(), glm::vec4(0, 0, 100, 50));
    const MeshBuilder& mesh = image.GetComponent<CanvasRenderer>()->Mesh();
    ASSERT_EQ(mesh.VertexCount(), 4u);
    EXPECT_EQ(mesh.GetVertex(0).position, glm::vec3(0, 0, 0));
    EXPECT_EQ(mesh.GetVertex(2).position, glm::vec3(100, 50, 0));

    // A new size is a new mesh at the next rebuild, and only then.
    rect.SetSizeDelta({120, 50});
    EXPECT_TRUE(image.VerticesDirty());
    Canvas::ForceUpdateCanvases();
    EXPECT_EQ(image.GetComponent<CanvasRenderer>()->Mesh().GetVertex(2).position, glm::vec3(120, 50, 0));
    EXPECT_EQ(image.MeshBuildCount(), 2u);
    // The fixture never gives the root a UiRect, so its rectangle comes out as all zeros.
    EXPECT_EQ(Graphic::LocalRectOf(root->GetTransform()), glm::vec4(0.0f));
}

TEST_F(GraphicTest, AMaskCullsGraphicsWhollyOutsideItsRectangle)
{
    SceneObject& viewport = root->CreateChild("viewport");
    UiRect& viewportRect = viewport.UseTransform<UiRect>();
    viewportRect.SetSizeDelta({100, 100});
    RectMask& mask = viewport.AddComponent<RectMask>();
    struct Case {
        const char* name;
        glm::vec2 position;
        bool culled;
    };
    // The mask spans -50 to 50, and an item reaches 10 to each side of its position. At x = 60 it
    // covers 50 to 70, which only touches the edge and is still drawn; at 80 it covers 70 to 90
    // and is culled. At y = -200 it covers -210 to -190, far below the mask.
    const Case cases[] = {
        {"inside", {0, 0}, false},
        {"overlapping the edge", {60, 0}, false},
        {"beyond the right edge", {80, 0}, true},
        {"below", {0, -200}, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SceneObject& item = viewport.CreateChild(test.name);
        UiRect& rect = item.UseTransform<UiRect>();
        rect.SetSizeDelta({20, 20});
        rect.SetAnchoredPosition(test.position);
        UiImage& image = item.AddComponent<UiImage>();
        Frame();  // the mask joins every frame's rebuild
        // The mask's own answer and the flag on the renderer are both checked, so the cull
        // decision must have been passed on during the frame.
        EXPECT_EQ(mask.IsCulled(image), test.culled);
        EXPECT_EQ(image.GetComponent<CanvasRenderer>()->Culled(), test.culled);
    }
}

}  // namespace
