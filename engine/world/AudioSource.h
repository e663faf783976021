#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/world/AudioClip.h"

namespace Engine {

// Plays a clip: a playback position that moves on with the frame's time while playing (scaled
// time by default, unscaled on request, so a paused game can still play its menu sounds).
//
//   source.SetClip(click);
//   source.Play();              // from the start, or on from where Pause stopped
//   bool busy = source.IsPlaying();
//
// The position starts moving in the frame after Play. At the clip's end a looping source wraps
// around; any other stops and goes back to 0. Disabling the source (or deactivating its object)
// stops it. Play on a source that is not active and enabled, or has no clip, logs a warning and
// plays nothing.
class AudioSource : public Cloneable<AudioSource, Behaviour> {
public:
    AudioSource() = default;
    AudioSource(const AudioSource& other);

    const std::shared_ptr<const AudioClip>& Clip() const { return m_clip; }
    // A new clip stops the source.
    void SetClip(std::shared_ptr<const AudioClip> clip);
    bool Loop() const { return m_loop; }
    void SetLoop(bool loop) { m_loop = loop; }
    bool UseUnscaledTime() const { return m_unscaledTime; }
    void SetUseUnscaledTime(bool unscaled) { m_unscaledTime = unscaled; }

    void Play();
    // Keeps the position; Play goes on from it. Nothing when not playing.
    void Pause();
    void Stop();
    bool IsPlaying() const { return m_playing; }
    bool IsPaused() const { return m_paused; }

    // Seconds into the clip.
    double Time() const { return m_time; }
    // Clamped to the clip's length; a value that is not finite is refused with a warning.
    void SetTime(double seconds);

protected:
    void Update() override;
    void OnDisable() override;

private:
    void Advance(double seconds);

    std::shared_ptr<const AudioClip> m_clip;
    bool m_loop = false;
    bool m_unscaledTime = false;
    bool m_playing = false;
    bool m_paused = false;
    double m_time = 0.0;
    std::int64_t m_playFrame = -1;
};

}  // namespace Engine
