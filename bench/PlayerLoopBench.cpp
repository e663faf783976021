// Frames per second of the player loop on the virtual clock, with a scene of idle behaviours:
// the cost of the frame itself (stages, walks over the enabled list, time advance).
#include "engine/core/PlayerLoop.h"

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"

namespace {

class IdleBehaviour : public Engine::Cloneable<IdleBehaviour, Engine::Behaviour> {
protected:
    void Update() override { benchmark::ClobberMemory(); }
};

void BM_PlayerLoopFrame(benchmark::State& state)
{
    Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
    loop.Reset();
    loop.SetMode(Engine::ClockMode::Virtual);
    const auto count = static_cast<int>(state.range(0));
    for (int index = 0; index < count; ++index) {
        Engine::SceneObject::Create("Idle" + std::to_string(index)).AddComponent<IdleBehaviour>();
    }
    loop.RunFrame();  // the pending starts
    for (auto _ : state) {
        loop.RunFrame();
    }
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    loop.Reset();
}
BENCHMARK(BM_PlayerLoopFrame)->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
