// What a drawn frame costs, offscreen at 1280×720 (SDL's software renderer): a static loading
// screen (splash, logo, tip, framed bar with its fill and train, version text) and a recycling
// list of 10,000 entries scrolled every frame. Each reports draw calls, meshes converted and
// graphics drawn per frame from UiRenderer::LastFrame(); the scrolling one also the graphics the
// canvas rebuild built anew per frame, the bound on what may be converted again.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/render/RenderOutput.h"
#include "engine/render/UiRenderer.h"
#include "engine/storage/Sprite.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "udlib/ui/CVerticalLoopScrollRect.h"

// fontconfig keeps caches until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

using Engine::SceneObject;
using Engine::UI::UiRect;

// Reads the whole file into memory first. A file that cannot be opened yields an empty buffer, so
// that case too is left to FromPng.
std::optional<Engine::Sprite> DemoSprite(const std::string& name)
{
    const std::filesystem::path path =
        std::filesystem::path(PELAGO_SOURCE_DIR) / "demo/package/resources/ui" / (name + ".png");
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    return Engine::Sprite::FromPng(name, std::move(bytes), &error);
}

// Both anchors sit on one point, so the size delta is the child's full size and the position is
// its offset from that point in the parent.
SceneObject& Place(SceneObject& parent, const char* name, glm::vec2 anchor, glm::vec2 at, glm::vec2 size)
{
    SceneObject& child = parent.CreateChild(name);
    UiRect& rect = child.UseTransform<UiRect>();
    rect.SetAnchorMin(anchor);
    rect.SetAnchorMax(anchor);
    rect.SetSizeDelta(size);
    rect.SetAnchoredPosition(at);
    return child;
}

Engine::UI::UiImage& Image(SceneObject& object, glm::vec4 color, std::optional<Engine::Sprite> sprite = std::nullopt)
{
    auto& image = object.AddComponent<Engine::UI::UiImage>();
    image.SetColor(color);
    image.SetSprite(std::move(sprite));
    return image;
}

Engine::UI::UiText& Text(SceneObject& object, const std::string& text, int size)
{
    auto& label = object.AddComponent<Engine::UI::UiText>();
    label.SetFontSize(size);
    label.SetText(text);
    return label;
}

// Holds one run's output, renderer and canvas. The player loop and rebuild registry are
// process-wide and are cleared on the way in and out, because the library may call a benchmark
// function several times.
class Stage {
public:
    Stage()
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        Engine::UI::CanvasRebuildRegistry::Clear();
        std::string error;
        output = Engine::Render::RenderOutput::Open(Engine::Render::RenderOutput::Kind::Offscreen, 1280, 720, &error);
        // The renderer draws through the output's own renderer, so the output is opened first and
        // released last.
        ui = std::make_unique<Engine::Render::UiRenderer>(output->Renderer());
        canvas = &SceneObject::Create("Canvas");
        canvas->UseTransform<UiRect>().SetSizeDelta({1334, 750});
        canvas->AddComponent<Engine::UI::Canvas>();
    }
    ~Stage()
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::UI::CanvasRebuildRegistry::Clear();
        ui.reset();
        output.reset();
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    // The order matters: the loop runs its handlers first, the canvases are then rebuilt so that
    // the changes are in this picture, and only then is it drawn and presented.
    void Frame()
    {
        Engine::PlayerLoop::Instance().RunFrame();
        Engine::UI::Canvas::ForceUpdateCanvases();
        ui->DrawFrame();
        output->Present();
    }

    // The counts come from the most recent frame alone, so call it after the timed loop; they are
    // not averages over the run.
    void Report(benchmark::State& state) const
    {
        const auto& last = ui->LastFrame();
        state.counters["drawCalls"] = static_cast<double>(last.drawCalls);
        state.counters["meshesConverted"] = static_cast<double>(last.meshesConverted);
        state.counters["graphicsDrawn"] = static_cast<double>(last.graphicsDrawn);
    }

    std::unique_ptr<Engine::Render::RenderOutput> output;
    std::unique_ptr<Engine::Render::UiRenderer> ui;
    SceneObject* canvas = nullptr;
};

void BM_StaticLoadingScreen(benchmark::State& state)
{
    Stage stage;
    SceneObject& back = Place(*stage.canvas, "splash", {0.5f, 0.5f}, {0, 0}, {1334, 750});
    Image(back, {1, 1, 1, 1}, DemoSprite("splash"));
    Image(Place(*stage.canvas, "logo", {0.5f, 0.65f}, {0, 0}, {320, 120}), {1, 1, 1, 1}, DemoSprite("logo_CN"));
    Text(Place(*stage.canvas, "tip", {0.5f, 0.0f}, {0, 120}, {1000, 40}), "开始对蜥蜴列车进行启动检查......", 24);
    // Three rectangles share one centre and shrink by 4 units in each direction, 1008×32, 1004×28
    // and 1000×24, which leaves a 2-unit rim around each inner one.
    Image(Place(*stage.canvas, "frame", {0.5f, 0.0f}, {0, 70}, {1008, 32}), {0.94f, 0.77f, 0.31f, 1});
    Image(Place(*stage.canvas, "back", {0.5f, 0.0f}, {0, 70}, {1004, 28}), {0.07f, 0.08f, 0.1f, 1});
    auto& fill = Image(Place(*stage.canvas, "fill", {0.5f, 0.0f}, {0, 70}, {1000, 24}), {0.35f, 0.8f, 0.35f, 1});
    fill.SetType(Engine::UI::UiImageType::Filled);
    fill.SetFillAmount(0.46f);
    // The bar is 1000 wide around the centre, from -500 to 500; filled to 0.46 from the left it
    // ends at -500 + 460 = -40, where the train is centred.
    Image(Place(*stage.canvas, "train", {0.5f, 0.0f}, {-40, 70}, {48, 48}), {1, 1, 1, 1}, DemoSprite("train"));
    Text(Place(*stage.canvas, "version", {1.0f, 0.0f}, {-160, 30}, {300, 30}), "版本 2.0.0 (2)", 18);
    // These untimed frames take the first layout and mesh conversion, so the loop measures a
    // screen that no longer changes.
    stage.Frame();
    stage.Frame();
    for (auto _ : state) {
        stage.Frame();
    }
    stage.Report(state);
}
BENCHMARK(BM_StaticLoadingScreen)->Unit(benchmark::kMicrosecond);

void BM_ScrollingRecyclingList(benchmark::State& state)
{
    using namespace Engine::UI;
    Stage stage;
    SceneObject& list = Place(*stage.canvas, "List", {0.5f, 0.5f}, {0, 0}, {600, 600});
    Image(list, {0.12f, 0.13f, 0.16f, 1});
    SceneObject& port = list.CreateChild("ViewPort");
    auto& portRect = port.UseTransform<UiRect>();
    portRect.SetAnchorMin({0, 0});
    portRect.SetAnchorMax({1, 1});
    portRect.SetSizeDelta({0, 0});
    SceneObject& content = port.CreateChild("Content");
    auto& contentRect = content.UseTransform<UiRect>();
    contentRect.SetAnchorMin({0, 1});
    contentRect.SetAnchorMax({1, 1});
    // With the pivot on the top edge, height is added downwards and a positive y offset moves the
    // rows up.
    contentRect.SetPivot({0.5f, 1.0f});
    contentRect.SetSizeDelta({0, 0});
    SceneObject& templ = list.CreateChild("Template");
    templ.UseTransform<UiRect>().SetSizeDelta({600, 60});
    templ.AddComponent<LayoutElement>().SetPreferredHeight(60);
    Image(templ, {0.22f, 0.26f, 0.33f, 1});
    SceneObject& label = templ.CreateChild("label");
    auto& labelRect = label.UseTransform<UiRect>();
    labelRect.SetAnchorMin({0, 0});
    labelRect.SetAnchorMax({1, 1});
    // Relative to the stretched parent: 600 - 24 = 576 wide, with 12 units free on each side.
    labelRect.SetSizeDelta({-24, 0});
    Text(label, "Entry", 24);
    auto& scroll = list.AddComponent<UDLib::UI::CVerticalLoopScrollRect>();
    // Finds the text through the item's first child, so the label must stay the template's child
    // 0; an item without a text component there is left as it is.
    scroll.itemUpdateCallback = UDLib::UI::CallBackFunction([](SceneObject* item, int index) {
        if (auto* text = item->GetTransform().Child(0)->Owner().GetComponent<UiText>()) {
            text->SetText("Entry " + std::to_string(index));
        }
    });
    stage.Frame();
    scroll.totalCount = 10000;
    scroll.RefillCells();
    stage.Frame();
    float offset = 0.0f;
    std::size_t dirtyTotal = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        offset += 7.0f;  // a steady drag, items recycled every few frames
        // Rows are 60 high, so 10,000 of them take 600,000 units; starting over past 500,000, near
        // row 8,333, keeps the drag clear of the list's end.
        if (offset > 500000.0f) {
            offset = 0.0f;
        }
        contentRect.SetAnchoredPosition({0, offset});
        stage.Frame();
        // Summed over the run, because a row passes only every 60 / 7, about 8.6, frames and the
        // last frame alone would not be typical.
        dirtyTotal += stage.ui->LastFrame().meshesConverted;
        ++frames;
    }
    stage.Report(state);
    // Gives 0 if the loop never ran, instead of dividing by zero.
    state.counters["meshesConvertedAvg"] =
        frames > 0 ? static_cast<double>(dirtyTotal) / static_cast<double>(frames) : 0.0;
}
BENCHMARK(BM_ScrollingRecyclingList)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
