#pragma once

#include <cstdio>
#include <string>

#include "engine/world/ProfilerSample.h"

namespace Engine {

// Writes the profiler's binary log (format in ProfilerSample.h) to one file, through a buffer
// that is flushed when the file is closed. Opening truncates the file, so a rotation to a new
// file is a close and an open, no more.
class ProfilerLogWriter {
public:
    ProfilerLogWriter() = default;
    ~ProfilerLogWriter() { Close(); }
    ProfilerLogWriter(const ProfilerLogWriter&) = delete;
    ProfilerLogWriter& operator=(const ProfilerLogWriter&) = delete;

    // Creates or truncates the file and writes the header; false (logged) when that fails.
    bool Open(const std::string& path);
    // False (logged, and the file closed) when the write fails, e.g. on a full disk.
    bool Write(const ProfilerSample& sample);
    // Flushes and closes; false when the last bytes could not be written.
    bool Close();

    bool IsOpen() const { return m_file != nullptr; }
    const std::string& Path() const { return m_path; }
    std::size_t RecordsWritten() const { return m_records; }

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    std::size_t m_records = 0;
};

}  // namespace Engine
