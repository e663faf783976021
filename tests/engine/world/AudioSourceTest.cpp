/*
 * Checks audio clips read from WAV bytes and the playback clock of an audio source. The clip tests
 * build small WAV images in memory and then damage them; the playback tests step the player loop
 * by a fixed virtual 0.25 s, so times can be compared exactly. Playback time moves only as frames
 * run, and the frame right after a Play call adds nothing, which is why expected times lag the
 * frame count by one step.
 */
#include "engine/world/AudioSource.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "support/WorldTestBase.h"

namespace {

using Engine::AudioClip;
using Engine::AudioSource;
using Engine::PlayerLoop;
using Engine::SceneObject;

// Writes the low byte first, as WAV requires: 44100 (0xAC44) becomes 44 AC 00 00.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Copies exactly four characters without the terminator, so the tag must have at least four.
void PutTag(std::vector<std::uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// A PCM WAV header: 16-bit samples at `rate`, with an extra chunk before "data".
std::vector<std::uint8_t> Wav(std::uint16_t channels, std::uint32_t rate, std::uint32_t dataBytes)
{
    std::vector<std::uint8_t> out;
    PutTag(out, "RIFF");
    // The overall size is left at zero, and clips built from this header are still expected to
    // load.
    PutU32(out, 0);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    // Two 16-bit fields, PCM format 1 and the channel count. Only the low byte of the count is
    // written, so it must stay small.
    out.insert(out.end(), {1, 0, static_cast<std::uint8_t>(channels), 0});
    PutU32(out, rate);
    PutU32(out, rate * channels * 2);
    out.insert(out.end(), {static_cast<std::uint8_t>(channels * 2), 0, 16, 0});
    PutTag(out, "LIST");
    PutU32(out, 3);
    out.insert(out.end(), {'a', 'b', 'c', 0});  // odd size: one byte of padding
    PutTag(out, "data");
    PutU32(out, dataBytes);
    // Silent samples. They start at byte 56, after the 12-byte RIFF header, 24 bytes of format, 12
    // of LIST and 8 of data header.
    out.resize(out.size() + dataBytes, 0);
    return out;
}

class AudioSourceTest : public WorldTest::WorldTestBase {
protected:
    void SetUp() override { PlayerLoop::Instance().SetVirtualDelta(0.25); }
    AudioSource& MakeSource(double length)
    {
        AudioSource& source = SceneObject::Create("Speaker").AddComponent<AudioSource>();
        source.SetClip(std::make_shared<AudioClip>("beep", length));
        return source;
    }
};

TEST_F(AudioSourceTest, ClipLengthFromWavHeader)
{
    // 44100 frames of 4 bytes, times 3 / 2, make 1.5 seconds.
    const auto stereo = AudioClip::FromWav("stereo", Wav(2, 44100, 44100 * 4 * 3 / 2));
    ASSERT_NE(stereo, nullptr);
    EXPECT_DOUBLE_EQ(stereo->Length(), 1.5);
    EXPECT_EQ(stereo->Channels(), 2);
    EXPECT_EQ(stereo->Frequency(), 44100);

    std::vector<std::uint8_t> cut = Wav(1, 8000, 16000);
    cut.resize(cut.size() - 8000);  // a file cut off halfway through its samples
    const auto partial = AudioClip::FromWav("cut", cut);
    ASSERT_NE(partial, nullptr);
    // The header still promises 16000 bytes, but length comes from the 8000 present: 8000 / (8000
    // * 2) = 0.5 s.
    EXPECT_DOUBLE_EQ(partial->Length(), 0.5);

    std::vector<std::uint8_t> noFormat = Wav(1, 8000, 10);
    // Byte 12 is the first letter of the "fmt " tag, so the reader finds no format chunk.
    noFormat[12] = 'x';
    std::vector<std::uint8_t> noData = Wav(1, 8000, 10);
    noData.resize(44);  // ends before the data chunk
    // Covers empty input, a bare tag, a missing format, a zero sample rate that gives no usable
    // length, and missing data.
    const std::vector<std::vector<std::uint8_t>> broken = {{}, {'R', 'I', 'F', 'F'}, noFormat, Wav(1, 0, 10), noData};
    for (const auto& bytes : broken) {
        EXPECT_EQ(AudioClip::FromWav("bad", bytes), nullptr) << bytes.size();
    }
    EXPECT_EQ(AudioClip("negative", -1.0).Length(), 0.0);
}

TEST_F(AudioSourceTest, PlaybackTimeAdvancesFromTheFrameAfterPlay)
{
    AudioSource& source = MakeSource(2.0);
    PlayerLoop::Instance().RunFrames(2);  // delta 0 then 0.25
    source.Play();
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_EQ(source.Time(), 0.0);
    PlayerLoop::Instance().RunFrame();  // the first frame after Play
    EXPECT_DOUBLE_EQ(source.Time(), 0.0);
    PlayerLoop::Instance().RunFrames(3);
    EXPECT_DOUBLE_EQ(source.Time(), 0.75);

    source.Pause();
    EXPECT_FALSE(source.IsPlaying());
    PlayerLoop::Instance().RunFrames(4);
    EXPECT_DOUBLE_EQ(source.Time(), 0.75);
    source.Play();  // goes on from the pause
    PlayerLoop::Instance().RunFrames(4);
    // Resuming also skips its first frame, so four frames add 3 * 0.25 to 0.75.
    EXPECT_DOUBLE_EQ(source.Time(), 1.5);
    PlayerLoop::Instance().RunFrames(2);  // reaches the end: stops and rewinds
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Time(), 0.0);
}

TEST_F(AudioSourceTest, LoopScaledAndUnscaledTime)
{
    AudioSource& looping = MakeSource(1.0);
    looping.SetLoop(true);
    AudioSource& menu = MakeSource(10.0);
    menu.SetUseUnscaledTime(true);
    PlayerLoop::Instance().RunFrames(2);
    looping.Play();
    menu.Play();
    PlayerLoop::Instance().RunFrames(6);  // 5 frames of 0.25 s after the play frame
    EXPECT_TRUE(looping.IsPlaying());
    // 1.25 s played in a 1 s clip wraps around to 0.25 instead of stopping.
    EXPECT_DOUBLE_EQ(looping.Time(), 0.25);
    EXPECT_DOUBLE_EQ(menu.Time(), 1.25);

    Engine::Time::SetTimeScale(0.0f);
    PlayerLoop::Instance().RunFrames(2);  // the first of them still has the old delta
    // The scaled source gains one last 0.25 and then freezes, while the unscaled one gains 0.25 in
    // both frames.
    EXPECT_DOUBLE_EQ(looping.Time(), 0.5);
    EXPECT_DOUBLE_EQ(menu.Time(), 1.75);
}

TEST_F(AudioSourceTest, StopDisableAndMisuse)
{
    AudioSource& source = MakeSource(5.0);
    source.Play();
    PlayerLoop::Instance().RunFrames(3);
    source.Stop();
    EXPECT_FALSE(source.IsPlaying());
    EXPECT_EQ(source.Time(), 0.0);
    source.Pause();  // not playing: nothing to pause
    EXPECT_FALSE(source.IsPaused());

    source.Play();
    source.SetEnabled(false);
    EXPECT_FALSE(source.IsPlaying());
    source.Play();
    EXPECT_FALSE(source.IsPlaying()) << "a disabled source plays nothing";
    source.SetEnabled(true);

    source.SetTime(9.0);
    // A time past the end is clamped to the 5 s length; NaN below is ignored and leaves that
    // value.
    EXPECT_EQ(source.Time(), 5.0);
    source.SetTime(NAN);
    EXPECT_EQ(source.Time(), 5.0);
    source.SetClip(nullptr);
    source.Play();
    EXPECT_FALSE(source.IsPlaying());
}

}  // namespace
