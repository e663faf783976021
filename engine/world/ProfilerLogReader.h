#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/world/ProfilerSample.h"

namespace Engine {

// A profiler log read back.
struct ProfilerLog {
    std::uint16_t version = 0;
    std::uint16_t stageCount = 0;
    std::vector<ProfilerSample> samples;
    // The file ended inside a record (a run that was cut off); the whole records are kept.
    bool truncated = false;
};

// Reads the profiler's binary log (format in ProfilerSample.h).
//
//   std::optional<Engine::ProfilerLog> log = Engine::ProfilerLogReader::ReadFile(path + "/profilerlog_0");
//
// Absent, with the reason in `error` when given, for a missing file, a foreign header, another
// version, or a record size that does not fit the stage count. A log with more stages than this
// engine knows keeps the known ones; one with fewer leaves the rest at 0.
class ProfilerLogReader {
public:
    ProfilerLogReader() = delete;

    static std::optional<ProfilerLog> ReadFile(const std::string& path, std::string* error = nullptr);
    static std::optional<ProfilerLog> ReadBytes(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
};

}  // namespace Engine
