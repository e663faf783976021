/*
 * Draws small UI trees into an offscreen output and judges the result by reading pixels back. The
 * fixture opens the output, builds a UiRenderer on its renderer and creates a root canvas; tests
 * hang rectangles under that root with Place, add a graphic, call Draw and then count lit pixels.
 * Canvas y grows upwards and screen rows grow downwards, so canvas height y lies at row 100 - y.
 * Some tests also read the text layout or the renderer's frame counters, which pixels alone can't
 * show.
 */
#include "engine/render/UiRenderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderOutput.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/TextMetric.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

// fontconfig keeps caches until the process ends; only that system library's leaks are ignored.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its unmangled name, hence the C linkage, and reads one
    // suppression per line in the form leak:pattern.
    return "leak:libfontconfig.so\n";
}

namespace {

using Engine::PlayerLoop;
using Engine::SceneObject;
using Engine::Render::RenderOutput;
using Engine::Render::UiRenderer;
using namespace Engine::UI;

// A 200x100 canvas drawn offscreen at 200x100 pixels: one canvas unit is one pixel, y flipped.
class UiRendererTest : public ::testing::Test {
protected:
    UiRendererTest()
    {
        // The player loop and the rebuild registry are shared by the whole process, so both are
        // cleared before the first object is created. The virtual clock keeps frames independent
        // of real time.
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        CanvasRebuildRegistry::Clear();
        std::string error;
        output = RenderOutput::Open(RenderOutput::Kind::Offscreen, 200, 100, &error);
        EXPECT_TRUE(output) << error;
        ui = std::make_unique<UiRenderer>(output->Renderer());
        root = &SceneObject::Create("Canvas");
        UiRect& rect = root->UseTransform<UiRect>();
        rect.SetSizeDelta({200, 100});
        rect.SetPivot({0, 0});
        root->AddComponent<Canvas>();
    }
    ~UiRendererTest() override
    {
        PlayerLoop::Instance().Reset();
        CanvasRebuildRegistry::Clear();
        // The renderer was built on the output's Renderer(), so it has to go before the output
        // does.
        ui.reset();
        output.reset();
    }

    // A child rectangle with its lower-left corner at (x, y) in canvas units.
    static SceneObject& Place(SceneObject& parent, const char* name, glm::vec2 at, glm::vec2 size)
    {
        SceneObject& child = parent.CreateChild(name);
        UiRect& rect = child.UseTransform<UiRect>();
        // With both anchors on the parent's lower-left corner the size delta is the plain size,
        // and the zero pivot makes the anchored position name the child's own lower-left corner.
        rect.SetAnchorMin({0, 0});
        rect.SetAnchorMax({0, 0});
        rect.SetPivot({0, 0});
        rect.SetSizeDelta(size);
        rect.SetAnchoredPosition(at);
        return child;
    }

    void Draw()
    {
        // Layout and meshes are brought up to date before the frame is drawn, so a change such as
        // SetFillAmount shows in the same Draw. Pixels are read after Present.
        Canvas::ForceUpdateCanvases();
        ui->DrawFrame();
        output->Present();
    }

    bool Lit(int x, int y) const
    {
        const SDL_Color c = output->PixelAt(x, y);
        // The channels add up as int, so three bytes can't overflow. A sum of 60, such as (20, 20,
        // 20), still counts as dark, and alpha is ignored.
        return c.r + c.g + c.b > 60;
    }

    // Lit pixels inside and outside a screen rectangle [x0, x1) × [y0, y1).
    std::pair<int, int> LitInsideOutside(int x0, int y0, int x1, int y1) const
    {
        // Scans the fixture's full 200x100 pixels, so a stray pixel anywhere on the screen ends up
        // in the outside count.
        int inside = 0;
        int outside = 0;
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 200; ++x) {
                if (Lit(x, y)) {
                    ++((x >= x0 && x < x1 && y >= y0 && y < y1) ? inside : outside);
                }
            }
        }
        return {inside, outside};
    }

    std::unique_ptr<RenderOutput> output;
    std::unique_ptr<UiRenderer> ui;
    // Not owned here: it points at the object SceneObject::Create returned, and the fixture
    // doesn't delete it.
    SceneObject* root = nullptr;
};

TEST_F(UiRendererTest, TheBarsFilledWidthFollowsTheFillAmount)
{
    // Canvas heights 40 to 60 are screen rows 40 to 59, so row 50 crosses the bar and row 30 lies
    // above it. The bar is 100 pixels wide, which makes a fill of 0.46 exactly 46 red pixels.
    SceneObject& bar = Place(*root, "bar", {0, 40}, {100, 20});
    UiImage& image = bar.AddComponent<UiImage>();
    image.SetType(UiImageType::Filled);
    image.SetColor({1, 0, 0, 1});
    struct Case {
        float fill;
        int width;
    };
    for (const Case c : {Case{0.0f, 0}, Case{0.25f, 25}, Case{0.46f, 46}, Case{1.0f, 100}}) {
        image.SetFillAmount(c.fill);
        Draw();
        int red = 0;
        for (int x = 0; x < 200; ++x) {
            const SDL_Color p = output->PixelAt(x, 50);
            red += p.r > 200 && p.g < 50 ? 1 : 0;
        }
        EXPECT_EQ(red, c.width) << "fill " << c.fill;
        EXPECT_FALSE(Lit(50, 30)) << "nothing above the bar";
    }
}

TEST_F(UiRendererTest, ARectMaskClipsItsChild)
{
    SceneObject& viewport = Place(*root, "viewport", {0, 0}, {50, 50});
    viewport.AddComponent<RectMask>();
    // Twice the viewport's width and height, so without clipping the content would light 100x100
    // pixels instead of 50x50.
    SceneObject& content = Place(viewport, "content", {0, 0}, {100, 100});
    content.AddComponent<UiImage>().SetColor({0, 1, 0, 1});
    Draw();
    // The viewport is the lower-left 50x50 pixels of the screen: rows 50..99, columns 0..49.
    const auto [inside, outside] = LitInsideOutside(0, 50, 50, 100);
    EXPECT_EQ(inside, 50 * 50);
    EXPECT_EQ(outside, 0);
}

TEST_F(UiRendererTest, AChineseTipDrawsGlyphPixelsInsideItsRectangleOnly)
{
    SceneObject& tip = Place(*root, "tip", {20, 40}, {160, 30});
    UiText& text = tip.AddComponent<UiText>();
    text.SetFontSize(20);
    text.SetText("正在加载资源");
    Draw();
    // Canvas rows 40..70 are screen rows 30..60.
    const auto [inside, outside] = LitInsideOutside(20, 30, 180, 60);
    // The bound is on the total: 120 lit pixels, an average of 20 for each of the six characters.
    EXPECT_GT(inside, 6 * 20) << "every character draws strokes";
    EXPECT_EQ(outside, 0);
    // The font's advance is the layout's: six wide characters of about the font size each.
    EXPECT_NEAR(text.PreferredWidth(), 120.0f, 12.0f);
}

TEST_F(UiRendererTest, TextWrapsAtItsRectanglesWidth)
{
    SceneObject& label = Place(*root, "label", {10, 10}, {70, 80});
    UiText& text = label.AddComponent<UiText>();
    text.SetFontSize(16);
    text.SetWrap(true);
    text.SetText("wrap these words here");
    Draw();
    const float lineHeight = TextMetric::Current().LineHeight(16);
    const std::vector<UiText::Glyph> glyphs = text.Layout();
    ASSERT_FALSE(glyphs.empty());
    // Glyph tops fall from line to line, so a drop of more than 1.5 line heights needs at least
    // two line steps.
    EXPECT_LT(glyphs.back().top, glyphs.front().top - lineHeight * 1.5f) << "three lines at least";
    for (const UiText::Glyph& glyph : glyphs) {
        if (glyph.character != U' ') {
            // The label's right edge is at 10 + 70 = 80, and 0.01 allows for float rounding.
            // Spaces are exempt because they draw nothing.
            EXPECT_LE(glyph.x + glyph.advance, 80.0f + 0.01f);
        }
    }
    // Drawn: the lines below the first have pixels, and nothing passes the right edge.
    const auto [inside, outside] = LitInsideOutside(10, 10, 80, 90);
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
    int secondLine = 0;
    // Starts one row past the first line so that its pixels aren't counted. A line height of 20
    // would give rows 31 to 49.
    for (int y = 10 + static_cast<int>(lineHeight) + 1; y < 10 + static_cast<int>(2 * lineHeight); ++y) {
        for (int x = 10; x < 80; ++x) {
            secondLine += Lit(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(secondLine, 0);
}

TEST_F(UiRendererTest, AStaticFrameConvertsNoMeshAndBatchesByTexture)
{
    for (int i = 0; i < 5; ++i) {
        Place(*root, "cell", {static_cast<float>(i * 30), 0}, {20, 20}).AddComponent<UiImage>();
    }
    Draw();
    EXPECT_EQ(ui->LastFrame().meshesConverted, 5u);
    EXPECT_EQ(ui->LastFrame().drawCalls, 1u);
    Draw();
    // Nothing changed since the first Draw, so the five kept meshes are drawn again without being
    // converted.
    EXPECT_EQ(ui->LastFrame().meshesConverted, 0u);
    EXPECT_EQ(ui->LastFrame().graphicsDrawn, 5u);
}

TEST_F(UiRendererTest, AnOutputOfSizeZeroFallsBackToTheDefaultSize)
{
    std::string error;
    // The old pair is released in the destructor's order before a second output opens. No renderer
    // is made for the new one, as only its size is checked.
    ui.reset();
    output.reset();
    output = RenderOutput::Open(RenderOutput::Kind::Offscreen, 0, 0, &error);
    ASSERT_TRUE(output) << error;
    EXPECT_EQ(output->Width(), 1280);
    EXPECT_EQ(output->Height(), 720);
}

}  // namespace
