#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/core/FrameStage.h"

namespace Engine {

// One frame as the profiler saw it.
struct ProfilerSample {
    // Time::FrameCount() during the frame (0 for the first frame).
    std::int64_t frame = 0;
    // The frame's length in scaled and unscaled seconds (the deltas the next frame sees).
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    // Wall time spent in the frame's stages, in nanoseconds: all of them, and each (FrameStage order).
    std::uint64_t frameNanos = 0;
    std::array<std::uint64_t, kFrameStageCount> stageNanos{};

    friend bool operator==(const ProfilerSample&, const ProfilerSample&) = default;
};

// The binary log: a 16-byte header, then one fixed-size record per frame, all little-endian.
//   header: "PLPF", u16 version (1), u16 stage count, u32 record size, u32 reserved (0)
//   record: i64 frame, f32 delta, f32 unscaled delta, u64 frame ns, u64 ns per stage
struct ProfilerLogFormat {
    static constexpr char kMagic[4] = {'P', 'L', 'P', 'F'};
    static constexpr std::uint16_t kVersion = 1;
    static constexpr std::size_t kHeaderSize = 16;
    static constexpr std::size_t RecordSize(std::size_t stageCount) { return 24 + 8 * stageCount; }
};

}  // namespace Engine
