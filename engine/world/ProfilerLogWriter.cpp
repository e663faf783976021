/*
 * Serialises profiler samples to a binary file as fixed-width little-endian fields. Open writes
 * the header, Write appends one record per sample, and Close flushes and releases the handle. All
 * three share m_file, whose null state means closed, so a failed header or record write ends in
 * Close and later Write calls return false until Open succeeds again.
 */
#include "engine/world/ProfilerLogWriter.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "engine/core/ConsoleLog.h"

namespace Engine {

namespace {

// Emits the low `bytes` bytes of value, lowest first, whatever the host's byte order: Put(out,
// 0x0102, 2) appends 0x02, then 0x01.
void Put(std::vector<unsigned char>& out, std::uint64_t value, int bytes)
{
    for (int index = 0; index < bytes; ++index) {
        out.push_back(static_cast<unsigned char>(value >> (8 * index)));
    }
}

std::uint32_t FloatBits(float value)
{
    std::uint32_t bits = 0;
    // Copies the bit pattern, since a cast to an integer would drop the fraction.
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

}  // namespace

bool ProfilerLogWriter::Open(const std::string& path)
{
    Close();
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        ConsoleLog::Error("Profiler: cannot write the log file \"{0}\": {1}", path, std::string(std::strerror(errno)));
        return false;
    }
    m_path = path;
    m_records = 0;
    // The fields add up to 4 + 2 + 2 + 4 + 4 = 16 bytes, matching kHeaderSize.
    std::vector<unsigned char> header(ProfilerLogFormat::kMagic, ProfilerLogFormat::kMagic + 4);
    Put(header, ProfilerLogFormat::kVersion, 2);
    Put(header, kFrameStageCount, 2);
    Put(header, ProfilerLogFormat::RecordSize(kFrameStageCount), 4);
    Put(header, 0, 4);
    if (std::fwrite(header.data(), 1, header.size(), m_file) != header.size()) {
        ConsoleLog::Error("Profiler: cannot write the log file \"{0}\"", path);
        Close();
        return false;
    }
    return true;
}

bool ProfilerLogWriter::Write(const ProfilerSample& sample)
{
    if (m_file == nullptr) {
        return false;
    }
    std::vector<unsigned char> record;
    record.reserve(ProfilerLogFormat::RecordSize(kFrameStageCount));
    Put(record, static_cast<std::uint64_t>(sample.frame), 8);
    Put(record, FloatBits(sample.deltaTime), 4);
    Put(record, FloatBits(sample.unscaledDeltaTime), 4);
    Put(record, sample.frameNanos, 8);
    for (std::uint64_t nanos : sample.stageNanos) {
        Put(record, nanos, 8);
    }
    if (std::fwrite(record.data(), 1, record.size(), m_file) != record.size()) {
        ConsoleLog::Error("Profiler: writing to \"{0}\" failed; the log stops here", m_path);
        Close();
        return false;
    }
    ++m_records;
    return true;
}

bool ProfilerLogWriter::Close()
{
    if (m_file == nullptr) {
        return true;
    }
    // Buffered bytes may fail to reach the disk only here, so both results count, and fclose runs
    // even after a failed flush.
    const bool flushed = std::fflush(m_file) == 0;
    const bool closed = std::fclose(m_file) == 0;
    m_file = nullptr;
    if (!flushed || !closed) {
        ConsoleLog::Error("Profiler: the end of \"{0}\" could not be written", m_path);
        return false;
    }
    return true;
}

}  // namespace Engine
