// A recycling list's frame cost must not depend on how many entries it shows. A vertical list
// with items 100 high in a 500 high viewport runs a scripted fling (a fast drag through the event
// system, released to coast, every 100 frames) over 600 frames on the virtual clock, at 1,000 and
// at 1,000,000 entries; beside it the same fling on the standard scroll view holding 10,000
// instantiated rows, the naive alternative. Each benchmark also reports, from one more untimed
// run of the script, the live items at rest and at their peak while moving, the items created in
// all and in the pool, and the heap allocations per frame once warmed up (this binary replaces the
// global operator new to count them). bench/compare-lists.sh prints the ratios and the targets.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "engine/core/Behaviour.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LinearLayoutGroup.h"
#include "engine/ui/StandardScrollView.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRaycaster.h"
#include "engine/ui/UiRect.h"
#include "udlib/ui/CVerticalLoopScrollRect.h"

// ---- counting heap allocations ----

namespace {
std::atomic<std::uint64_t> g_allocations{0};
// Set while the allocations of the counted frames are being counted (a debugger's breakpoint
// condition finds their callers).
std::atomic<bool> g_counting{false};

void* Allocate(std::size_t size, std::size_t alignment)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (size == 0) {
        size = 1;
    }
    void* memory = alignment > alignof(std::max_align_t)
                       ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                       : std::malloc(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}
}  // namespace

void* operator new(std::size_t size)
{
    return Allocate(size, 0);
}
void* operator new[](std::size_t size)
{
    return Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return Allocate(size, static_cast<std::size_t>(alignment));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return Allocate(size, 0);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

namespace {

using Engine::SceneObject;
using Engine::UI::UiRect;

constexpr int kScriptFrames = 600;
constexpr float kItemHeight = 100.0f;
constexpr float kViewHeight = 500.0f;

// Makes the list's rectangle a ray-cast target, so the injected pointer reaches the list.
class HitArea : public Engine::Cloneable<HitArea, Engine::Behaviour>, public Engine::UI::UiRaycastTarget {
public:
    bool AcceptsRaycast() const override { return IsActiveAndEnabled(); }
    const Engine::Transform& RaycastRect() const override { return GetTransform(); }
    glm::vec4 RaycastLocalRect() const override { return static_cast<const UiRect&>(GetTransform()).Rect(); }
};

// A list object of 200 x 500 centred on screen point (100, 250): a viewport filling it, holding a
// content with a vertical layout group and a content size fitter (pivot at the top).
struct ListTree {
    SceneObject* object = nullptr;
    UiRect* viewport = nullptr;
    UiRect* content = nullptr;
};

ListTree BuildTree()
{
    using namespace Engine::UI;
    ListTree tree;
    SceneObject& object = SceneObject::Create("List");
    auto& rect = object.UseTransform<UiRect>();
    rect.SetSizeDelta({200, kViewHeight});
    rect.SetAnchoredPosition({100, 250});
    object.AddComponent<HitArea>();
    SceneObject& port = object.CreateChild("ViewPort");
    tree.viewport = &port.UseTransform<UiRect>();
    tree.viewport->SetAnchorMin({0, 0});
    tree.viewport->SetAnchorMax({1, 1});
    tree.viewport->SetSizeDelta({0, 0});
    SceneObject& content = port.CreateChild("Content");
    tree.content = &content.UseTransform<UiRect>();
    tree.content->SetAnchorMin({0, 1});
    tree.content->SetAnchorMax({1, 1});
    tree.content->SetPivot({0.5f, 1.0f});
    tree.content->SetSizeDelta({0, 0});
    content.AddComponent<ContentSizeFitter>().SetVerticalFit(FitMode::PreferredSize);
    auto& group = content.AddComponent<LinearLayoutGroup>();
    group.SetOrientation(RectAxis::Vertical);
    group.SetChildControlWidth(true);
    group.SetChildControlHeight(true);
    group.SetChildForceExpandWidth(true);
    group.SetChildForceExpandHeight(false);
    tree.object = &object;
    return tree;
}

// One row: a rectangle 100 high.
void MakeRow(SceneObject& row)
{
    row.UseTransform<UiRect>().SetSizeDelta({200, kItemHeight});
    row.AddComponent<Engine::UI::LayoutElement>().SetPreferredHeight(kItemHeight);
}

// The scene of one benchmark: the recycling list over `entries`, or (naive) the standard scroll
// view holding `entries` instantiated rows.
class FlingScene {
public:
    FlingScene(int entries, bool naive)
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        Engine::UI::CanvasRebuildRegistry::Clear();
        m_events = &SceneObject::Create("EventSystem").AddComponent<Engine::UI::UiEventSystem>();
        const auto start = std::chrono::steady_clock::now();
        m_tree = BuildTree();
        if (naive) {
            for (int i = 0; i < entries; ++i) {
                MakeRow(m_tree.content->Owner().CreateChild("row"));
            }
            m_view = &m_tree.object->AddComponent<Engine::UI::StandardScrollView>();
            m_view->SetHorizontal(false);
            m_view->SetContent(m_tree.content);
            m_view->SetViewport(m_tree.viewport);
        } else {
            SceneObject& templ = m_tree.object->CreateChild("Template");
            MakeRow(templ);
            m_list = &m_tree.object->AddComponent<UDLib::UI::CVerticalLoopScrollRect>();
            m_list->itemUpdateCallback = UDLib::UI::CallBackFunction([this](SceneObject*, int) { ++m_binds; });
            m_view = m_list;
            Engine::PlayerLoop::Instance().RunFrame();  // Start creates the pool
            m_list->totalCount = entries;
            m_list->RefillCells();
        }
        Engine::PlayerLoop::Instance().RunFrame();
        setupSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ~FlingScene()
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::UI::CanvasRebuildRegistry::Clear();
    }
    FlingScene(const FlingScene&) = delete;
    FlingScene& operator=(const FlingScene&) = delete;

    // Back to the first entry at rest, the pointer released.
    void Rewind()
    {
        m_view->StopMovement();
        if (m_list != nullptr) {
            m_list->RefillCells();
        } else {
            m_tree.content->SetAnchoredPosition({0, 0});
        }
        Engine::PlayerLoop::Instance().RunFrame();
    }

    // One frame of the script: every 100 frames a press, six fast moves upwards (later entries
    // come in) and a release; the list coasts in between.
    void Frame(int frame)
    {
        const int phase = frame % 100;
        if (phase == 0) {
            m_events->InjectPointerPosition({100, 60});
            m_events->InjectButtonDown(Engine::UI::PointerButton::Left);
        } else if (phase <= 6) {
            m_events->InjectPointerPosition({100, 60 + 60.0f * static_cast<float>(phase)});
        } else if (phase == 7) {
            m_events->InjectButtonUp(Engine::UI::PointerButton::Left);
        }
        Engine::PlayerLoop::Instance().RunFrame();
    }

    void RunScript()
    {
        for (int frame = 0; frame < kScriptFrames; ++frame) {
            Frame(frame);
        }
    }

    // The entry at the top of the view (the recycling list's first bound entry).
    int FirstEntry() const
    {
        return m_list != nullptr ? m_list->itemTypeStart
                                 : static_cast<int>(m_tree.content->AnchoredPosition().y / kItemHeight);
    }
    std::size_t Live() const { return m_tree.content->Owner().ChildCount(); }
    std::size_t Pooled() const
    {
        const SceneObject* pool = m_list != nullptr ? m_list->RootCache() : nullptr;
        return pool != nullptr ? pool->ChildCount() : 0;
    }
    std::size_t Created() const { return m_list != nullptr ? static_cast<std::size_t>(m_list->_cacheIndex) : Live(); }
    bool AtRest() const { return m_view->Velocity() == glm::vec2(0.0f) && !m_view->IsDragging(); }

    double setupSeconds = 0.0;

private:
    Engine::UI::UiEventSystem* m_events = nullptr;
    ListTree m_tree;
    Engine::UI::StandardScrollView* m_view = nullptr;
    UDLib::UI::CVerticalLoopScrollRect* m_list = nullptr;
    std::uint64_t m_binds = 0;
};

// The untimed figures: a warm-up run of the script, then one counted run (allocations, peak of
// live items after each frame), then frames until the list rests.
void ReportFigures(benchmark::State& state, FlingScene& scene)
{
    scene.Rewind();
    scene.RunScript();
    scene.Rewind();
    std::size_t peakMoving = 0;
    const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
    g_counting = true;
    for (int frame = 0; frame < kScriptFrames; ++frame) {
        scene.Frame(frame);
        peakMoving = std::max(peakMoving, scene.Live());
    }
    g_counting = false;
    const std::uint64_t allocations = g_allocations.load(std::memory_order_relaxed) - before;
    const int travelled = scene.FirstEntry();
    for (int frame = 0; frame < 3000 && !scene.AtRest(); ++frame) {
        Engine::PlayerLoop::Instance().RunFrame();
    }
    // The floor: frames in which nothing moves.
    constexpr int kStillFrames = 60;
    const std::uint64_t stillBefore = g_allocations.load(std::memory_order_relaxed);
    Engine::PlayerLoop::Instance().RunFrames(kStillFrames);
    const std::uint64_t still = g_allocations.load(std::memory_order_relaxed) - stillBefore;
    state.counters["allocs_per_still_frame"] = static_cast<double>(still) / kStillFrames;
    state.counters["entries_travelled"] = travelled;
    state.counters["frames"] = kScriptFrames;
    state.counters["allocs_per_frame"] = static_cast<double>(allocations) / kScriptFrames;
    state.counters["peak_live_moving"] = static_cast<double>(peakMoving);
    state.counters["live_at_rest"] = static_cast<double>(scene.Live());
    state.counters["created"] = static_cast<double>(scene.Created());
    state.counters["pooled"] = static_cast<double>(scene.Pooled());
    state.counters["setup_ms"] = scene.setupSeconds * 1e3;
}

void RunFling(benchmark::State& state, bool naive)
{
    FlingScene scene(static_cast<int>(state.range(0)), naive);
    for (auto _ : state) {
        state.PauseTiming();
        scene.Rewind();
        state.ResumeTiming();
        scene.RunScript();
    }
    state.SetItemsProcessed(state.iterations() * kScriptFrames);
    ReportFigures(state, scene);
}

void BM_RecyclingListFling(benchmark::State& state)
{
    RunFling(state, false);
}
void BM_StandardScrollViewFling(benchmark::State& state)
{
    RunFling(state, true);
}

BENCHMARK(BM_RecyclingListFling)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardScrollViewFling)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
