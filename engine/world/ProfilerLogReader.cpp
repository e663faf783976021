/*
 * Decodes a binary profiler log into samples. ReadFile loads the whole file into memory and passes
 * it to ReadBytes, which checks the header, works out how many whole records follow and decodes
 * them at fixed offsets. Numbers are assembled byte by byte, lowest first, so the result does not
 * depend on the byte order of the machine. A failed check ends in Fail, which returns no log and
 * reports the reason if the caller asked for it.
 */
#include "engine/world/ProfilerLogReader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>

namespace Engine {

namespace {

// Does no bounds check, so the caller must make sure that at + count lies within the bytes. The
// bytes 0x34 0x12 read with count 2 give 0x1234.
std::uint64_t Get(std::span<const std::uint8_t> bytes, std::size_t at, int count)
{
    std::uint64_t value = 0;
    for (int index = 0; index < count; ++index) {
        value |= static_cast<std::uint64_t>(bytes[at + static_cast<std::size_t>(index)]) << (8 * index);
    }
    return value;
}

float GetFloat(std::span<const std::uint8_t> bytes, std::size_t at)
{
    const auto bits = static_cast<std::uint32_t>(Get(bytes, at, 4));
    float value = 0.0f;
    // Copying the bits gives back the stored float exactly; a cast would convert the integer's
    // numeric value instead.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::optional<ProfilerLog> Fail(std::string* error, const char* reason)
{
    if (error != nullptr) {
        *error = reason;
    }
    return std::nullopt;
}

}  // namespace

std::optional<ProfilerLog> ProfilerLogReader::ReadFile(const std::string& path, std::string* error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Fail(error, "the file cannot be opened");
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ReadBytes(bytes, error);
}

std::optional<ProfilerLog> ProfilerLogReader::ReadBytes(std::span<const std::uint8_t> bytes, std::string* error)
{
    // Has to come first, because the header fields below are read from bytes 0 to 11 without
    // further checks.
    if (bytes.size() < ProfilerLogFormat::kHeaderSize) {
        return Fail(error, "shorter than the header");
    }
    if (std::memcmp(bytes.data(), ProfilerLogFormat::kMagic, 4) != 0) {
        return Fail(error, "not a profiler log");
    }
    ProfilerLog log;
    log.version = static_cast<std::uint16_t>(Get(bytes, 4, 2));
    log.stageCount = static_cast<std::uint16_t>(Get(bytes, 6, 2));
    const std::uint64_t recordSize = Get(bytes, 8, 4);
    if (log.version != ProfilerLogFormat::kVersion) {
        return Fail(error, "an unknown version");
    }
    // The record size is both the divisor and the stride below, so it must agree with the stage
    // count before any record is read.
    if (recordSize != ProfilerLogFormat::RecordSize(log.stageCount)) {
        return Fail(error, "the record size does not fit the stage count");
    }
    const std::size_t body = bytes.size() - ProfilerLogFormat::kHeaderSize;
    const std::size_t records = body / recordSize;
    // With 88-byte records, a body of 200 bytes holds 2 whole records, and the 24 bytes left over
    // set this flag. A body of 0 bytes is valid and gives an empty, untruncated log.
    log.truncated = body % recordSize != 0;
    // Limits the loop to the slots a sample has. Extra stages in the file are skipped because the
    // next record is found by recordSize, not by how much was read.
    const std::size_t known = std::min<std::size_t>(log.stageCount, kFrameStageCount);
    log.samples.reserve(records);
    for (std::size_t index = 0; index < records; ++index) {
        const std::size_t at = ProfilerLogFormat::kHeaderSize + index * recordSize;
        ProfilerSample sample;
        sample.frame = static_cast<std::int64_t>(Get(bytes, at, 8));
        sample.deltaTime = GetFloat(bytes, at + 8);
        sample.unscaledDeltaTime = GetFloat(bytes, at + 12);
        sample.frameNanos = Get(bytes, at + 16, 8);
        for (std::size_t stage = 0; stage < known; ++stage) {
            sample.stageNanos[stage] = Get(bytes, at + 24 + 8 * stage, 8);
        }
        log.samples.push_back(sample);
    }
    return log;
}

}  // namespace Engine
