/*
 * Works out a WAV file's duration, channel count and sample rate from its chunk headers, without
 * reading a sample. FromWav walks the chunks after the 12-byte file header and hands its findings
 * to the constructor, which puts the same limits on values given by hand. The small readers at the
 * top check no ranges, so FromWav tests the sizes before it calls them.
 */
#include "engine/world/AudioClip.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "engine/core/ConsoleLog.h"

namespace Engine {

namespace {

// Puts the lowest byte first, as RIFF stores numbers, whatever the machine's own order: 44 AC 00
// 00 gives 0xAC44, which is 44100.
std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) | (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

bool TagIs(std::span<const std::uint8_t> bytes, std::size_t at, const char* tag)
{
    return std::memcmp(bytes.data() + at, tag, 4) == 0;
}

}  // namespace

AudioClip::AudioClip(std::string name, double lengthSeconds, int channels, int frequency)
    : m_name(std::move(name)), m_channels(channels < 0 ? 0 : channels), m_frequency(frequency < 0 ? 0 : frequency)
{
    // NaN would pass the comparison with 0, so finiteness needs its own test.
    if (!std::isfinite(lengthSeconds) || lengthSeconds < 0.0) {
        ConsoleLog::Warning("AudioClip \"{0}\": length {1} refused; the clip is empty", m_name, lengthSeconds);
        lengthSeconds = 0.0;
    }
    m_length = lengthSeconds;
}

std::shared_ptr<AudioClip> AudioClip::FromWav(std::string name, std::span<const std::uint8_t> bytes)
{
    // Holds the name by reference, so the name may be moved away only after the last refusal.
    auto refuse = [&](const char* reason) {
        ConsoleLog::Error("AudioClip \"{0}\": not a readable WAV file ({1})", name, std::string(reason));
        return std::shared_ptr<AudioClip>();
    };
    if (bytes.size() < 12 || !TagIs(bytes, 0, "RIFF") || !TagIs(bytes, 8, "WAVE")) {
        return refuse("no RIFF/WAVE header");
    }
    std::optional<std::uint32_t> byteRate;
    std::optional<std::uint32_t> dataSize;
    int channels = 0;
    int frequency = 0;
    // Chunks follow one another, each padded to an even size; a chunk that claims more bytes than
    // there are ends the walk (a data chunk cut short still counts what is there).
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = ReadU32(bytes, at + 4);
        const std::size_t body = at + 8;
        const std::size_t available = bytes.size() - body;
        if (TagIs(bytes, at, "fmt ")) {
            // Both the claimed and the present size must cover 16 bytes, because the reads below
            // reach 12 bytes into the body.
            if (size < 16 || available < 16) {
                return refuse("short format chunk");
            }
            channels = ReadU16(bytes, body + 2);
            frequency = static_cast<int>(ReadU32(bytes, body + 4));
            byteRate = ReadU32(bytes, body + 8);
        } else if (TagIs(bytes, at, "data")) {
            // A chunk that claims 1000 bytes with 600 left counts as 600. The walk ends here, so a
            // format chunk has to come before the data.
            dataSize = static_cast<std::uint32_t>(std::min<std::size_t>(size, available));
            break;
        }
        if (size > available) {
            break;
        }
        // An odd size skips one padding byte: a body at 20 with size 5 leads to the next chunk at
        // 26.
        at = body + size + (size & 1u);
    }
    if (!byteRate || *byteRate == 0) {
        return refuse("no format chunk with a byte rate");
    }
    if (!dataSize) {
        return refuse("no data chunk");
    }
    // 176400 bytes at 88200 bytes per second make 2 seconds. A rate too large for an int has
    // turned negative and counts as 0, unknown.
    return std::make_shared<AudioClip>(std::move(name), static_cast<double>(*dataSize) / *byteRate, channels,
                                       frequency < 0 ? 0 : frequency);
}

}  // namespace Engine
