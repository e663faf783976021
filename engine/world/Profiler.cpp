/*
 * Builds one sample per frame from the stage timings that the player loop reports to OnStage. The
 * input-events stage starts a sample, the following stages add their times, and the time-advance
 * stage completes it, publishes it as the last sample and hands it to the log writer if a file is
 * open. The setters change one shared state and then call Reconcile, which opens or closes the
 * file to match the settings.
 */
#include "engine/world/Profiler.h"

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/world/ProfilerLogWriter.h"

namespace Engine {

namespace {

struct ProfilerState {
    bool running = false;
    bool binaryLogging = false;
    std::string logPath;
    ProfilerLogWriter writer;
    // A path that failed to open is not retried every frame, only when the settings change.
    std::optional<std::string> failedPath;
    bool frameOpen = false;
    std::size_t nextStage = 0;
    ProfilerSample current;
    std::optional<ProfilerSample> last;
    std::size_t samples = 0;
};

ProfilerState& State()
{
    // Never destroyed: the loop may outlive static destruction order.
    static ProfilerState* state = new ProfilerState();
    return *state;
}

// The frame count moves on inside the time-advance stage.
std::int64_t FrameDuring(FrameStage stage)
{
    // If input events ran with the count at 7, it already reads 8 when time advance is reported,
    // and taking 1 off matches it to the sample's frame 7 again.
    return stage == FrameStage::TimeAdvance ? Time::FrameCount() - 1 : Time::FrameCount();
}

}  // namespace

bool Profiler::Running()
{
    return State().running;
}

void Profiler::SetRunning(bool running)
{
    ProfilerState& state = State();
    if (state.running == running) {
        return;
    }
    state.running = running;
    if (running) {
        // Results are cleared on switching on, not off, so the last sample and the count can still
        // be read after a run. The half-built current sample is left alone, which lets an off and
        // on between two stages carry on with the same frame.
        state.last.reset();
        state.samples = 0;
        PlayerLoop::Instance().SetStageTimer(&Profiler::OnStage);
    } else {
        PlayerLoop::Instance().SetStageTimer(nullptr);
    }
    // Must come before Reconcile, which skips a path marked as failed; this way switching the
    // profiler off or on tries that path again.
    state.failedPath.reset();
    Reconcile();
}

bool Profiler::BinaryLogging()
{
    return State().binaryLogging;
}

void Profiler::SetBinaryLogging(bool enabled)
{
    ProfilerState& state = State();
    if (state.binaryLogging == enabled) {
        return;
    }
    state.binaryLogging = enabled;
    state.failedPath.reset();
    Reconcile();
}

const std::string& Profiler::LogPath()
{
    return State().logPath;
}

void Profiler::SetLogPath(std::string path)
{
    ProfilerState& state = State();
    if (state.logPath == path) {
        return;
    }
    state.logPath = std::move(path);
    state.failedPath.reset();
    Reconcile();
}

std::optional<ProfilerSample> Profiler::LastSample()
{
    return State().last;
}

std::size_t Profiler::SampleCount()
{
    return State().samples;
}

std::size_t Profiler::RecordsInFile()
{
    return State().writer.IsOpen() ? State().writer.RecordsWritten() : 0;
}

bool Profiler::IsWriting()
{
    return State().writer.IsOpen();
}

void Profiler::Reconcile()
{
    ProfilerState& state = State();
    const bool wanted = state.running && state.binaryLogging && !state.logPath.empty();
    // Closing comes before opening, so a changed path goes from the old file to the new one in a
    // single call: the first test closes the old file, and the second then finds no open writer.
    if (state.writer.IsOpen() && (!wanted || state.writer.Path() != state.logPath)) {
        state.writer.Close();
    }
    // An unset failedPath compares unequal to any string, so a path with no recorded failure is
    // tried.
    if (wanted && !state.writer.IsOpen() && state.failedPath != state.logPath) {
        if (!state.writer.Open(state.logPath)) {
            state.failedPath = state.logPath;
        }
    }
}

void Profiler::OnStage(FrameStage stage, std::chrono::nanoseconds took)
{
    ProfilerState& state = State();
    if (!state.running) {
        return;
    }
    const auto index = static_cast<std::size_t>(stage);
    if (stage == FrameStage::InputEvents) {
        state.current = ProfilerSample{};
        state.current.frame = Time::FrameCount();
        state.frameOpen = true;
    } else if (index != state.nextStage || state.current.frame != FrameDuring(stage)) {
        // Switched off and on again with stages unmeasured in between: not a whole frame.
        state.frameOpen = false;
    }
    // Tracked even while no frame is open. A frame dropped for a gap stays dropped, since only the
    // input-events stage opens one again.
    state.nextStage = index + 1;
    if (!state.frameOpen) {
        return;
    }
    // A negative duration would wrap to a huge unsigned number, so it counts as 0.
    const auto nanos = static_cast<std::uint64_t>(took.count() < 0 ? 0 : took.count());
    state.current.stageNanos[index] = nanos;
    // The frame time is the sum of the reported stages; time spent between them is not in it.
    state.current.frameNanos += nanos;
    if (stage != FrameStage::TimeAdvance) {
        return;
    }
    // The time-advance stage has just stored this frame's length as the new deltas.
    state.current.deltaTime = Time::DeltaTime();
    state.current.unscaledDeltaTime = Time::UnscaledDeltaTime();
    state.frameOpen = false;
    state.last = state.current;
    ++state.samples;
    if (state.writer.IsOpen() && !state.writer.Write(state.current)) {
        state.failedPath = state.logPath;
    }
}

}  // namespace Engine
