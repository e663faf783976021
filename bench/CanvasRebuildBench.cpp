// A canvas rebuild touches only what is dirty: with 100 or 10,000 static image rectangles on a
// canvas and one dirty layout element, one rebuild should cost the same. Prints the ratio of the
// rebuild time at 10,000 to that at 100 static rectangles.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/UiImage.h"

namespace {

using namespace Engine::UI;

// Places its children in a row each time it is rebuilt: the one dirty layout of the canvas.
class RowLayout : public CanvasElement {
public:
    explicit RowLayout(Engine::SceneObject& object) : m_object(object) {}
    void Rebuild(CanvasRebuildStage stage) override
    {
        if (stage != CanvasRebuildStage::Layout) {
            return;
        }
        float x = 0.0f;
        for (Engine::SceneObject* child : m_object.Children()) {
            child->GetTransform().SetLocalPosition(glm::vec3(x, 0.0f, 0.0f));
            x += 10.0f;
        }
    }
    const Engine::Transform* ElementTransform() const override { return &m_object.GetTransform(); }

private:
    Engine::SceneObject& m_object;
};

struct CanvasScene {
    explicit CanvasScene(int staticRects)
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        Engine::SceneObject& root = Engine::SceneObject::Create("Canvas");
        root.AddComponent<Canvas>();
        for (int i = 0; i < staticRects; ++i) {
            root.CreateChild("static").AddComponent<UiImage>();
        }
        Engine::SceneObject& row = root.CreateChild("row");
        for (int i = 0; i < 10; ++i) {
            row.CreateChild("cell").AddComponent<UiImage>();
        }
        layout = std::make_unique<RowLayout>(row);
        CanvasRebuildRegistry::ForceUpdateCanvases();  // every static graphic built once
    }
    ~CanvasScene()
    {
        layout.reset();
        Engine::PlayerLoop::Instance().Reset();
    }
    void DirtyRebuild()
    {
        CanvasRebuildRegistry::RegisterForLayoutRebuild(*layout);
        CanvasRebuildRegistry::ForceUpdateCanvases();
    }
    std::unique_ptr<RowLayout> layout;
};

void BM_CanvasRebuild(benchmark::State& state)
{
    CanvasScene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.DirtyRebuild();
    }
    state.counters["elements_touched"] = static_cast<double>(CanvasRebuildRegistry::LastRebuildCalls());
}
BENCHMARK(BM_CanvasRebuild)->Arg(100)->Arg(10000);

double NanosPerRebuild(int staticRects)
{
    CanvasScene scene(staticRects);
    constexpr int kRounds = 20000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) {
        scene.DirtyRebuild();
    }
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() / kRounds;
}

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double small = NanosPerRebuild(100);
    const double large = NanosPerRebuild(10000);
    std::printf("rebuild with one dirty layout: %.0f ns at 100 static rectangles, %.0f ns at 10,000; ratio %.2f\n",
                small, large, large / small);
    return 0;
}
