#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "engine/core/FrameStage.h"
#include "engine/world/ProfilerSample.h"

namespace Engine {

// The engine profiler: while running it takes one sample per frame (the frame number, its
// deltas, and the wall time of each stage, measured by the player loop's stage timer). With
// binary logging on and a log path set, every sample is also appended to that file
// (ProfilerLogWriter; read back with ProfilerLogReader).
//
//   Engine::Profiler::SetLogPath(dir + "/profilerlog_0");
//   Engine::Profiler::SetBinaryLogging(true);
//   Engine::Profiler::SetRunning(true);     // samples from the next whole frame on
//   ...
//   Engine::Profiler::SetRunning(false);    // the file is flushed and closed
//
// Only whole frames are sampled: switching on during a frame starts with the next one. A frame
// belongs to the file that is open at its end, so switching off, moving to another file and
// switching on again within one step (a rotation) loses no frame: the old file holds the frames
// before, the new one that frame and the next. Moving to another file closes the old one and
// opens the new one, which is all a rotation costs. Call it on the main thread.
class Profiler {
public:
    Profiler() = delete;

    static bool Running();
    static void SetRunning(bool running);
    static bool BinaryLogging();
    static void SetBinaryLogging(bool enabled);
    // An empty path writes no file.
    static const std::string& LogPath();
    static void SetLogPath(std::string path);

    // The last whole frame sampled since the profiler was last switched on.
    static std::optional<ProfilerSample> LastSample();
    // Frames sampled since the profiler was last switched on, and records in the current file.
    static std::size_t SampleCount();
    static std::size_t RecordsInFile();
    // True while a log file is open for writing.
    static bool IsWriting();

private:
    static void Reconcile();
    static void OnStage(FrameStage stage, std::chrono::nanoseconds took);
};

}  // namespace Engine
