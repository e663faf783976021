#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Engine {

// A named sound of a known length. Nothing is decoded: what the engine needs of a clip is its
// length and, for a clip read from a WAV file, its channel count and sample rate.
//
//   auto click = Engine::AudioClip::FromWav("click", bytes);   // null (logged) for damaged bytes
//   source.SetClip(click);
class AudioClip {
public:
    // A length that is negative or not finite counts as 0 (logged).
    AudioClip(std::string name, double lengthSeconds, int channels = 0, int frequency = 0);

    // Reads the length from a RIFF/WAVE header: the "fmt " chunk's byte rate and the size of the
    // "data" chunk. Null, with an error line, when the bytes are not such a file.
    static std::shared_ptr<AudioClip> FromWav(std::string name, std::span<const std::uint8_t> bytes);

    const std::string& Name() const { return m_name; }
    double Length() const { return m_length; }
    int Channels() const { return m_channels; }
    // Samples per second; 0 when unknown.
    int Frequency() const { return m_frequency; }

private:
    std::string m_name;
    double m_length = 0.0;
    int m_channels = 0;
    int m_frequency = 0;
};

}  // namespace Engine
