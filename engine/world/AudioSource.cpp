/*
 * Moves a playback position along with the frame clock, in one of three states: playing, paused or
 * stopped. Update passes the frame's delta to Advance, which wraps or stops at the clip's end. A
 * new clip, disabling and running out all go through Stop, so flags and position reset together.
 */
#include "engine/world/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"

namespace Engine {

// Copies the settings only: the copy starts stopped at 0, even when the other source is playing.
AudioSource::AudioSource(const AudioSource& other)
    : Cloneable(other), m_clip(other.m_clip), m_loop(other.m_loop), m_unscaledTime(other.m_unscaledTime)
{
}

void AudioSource::SetClip(std::shared_ptr<const AudioClip> clip)
{
    Stop();
    m_clip = std::move(clip);
}

void AudioSource::Play()
{
    if (m_clip == nullptr) {
        ConsoleLog::Warning("AudioSource::Play on \"{0}\": there is no clip to play", Owner().Name());
        return;
    }
    if (!IsActiveAndEnabled()) {
        ConsoleLog::Warning("AudioSource::Play on \"{0}\": the source is disabled or its object inactive",
                            Owner().Name());
        return;
    }
    // Only a paused source keeps its position. Play restarts a playing one, and a time set while
    // stopped is lost.
    if (!m_paused) {
        m_time = 0.0;
    }
    m_paused = false;
    m_playing = true;
    // The frame's delta describes time before this call; the position moves from the next frame.
    m_playFrame = Engine::Time::FrameCount();
}

void AudioSource::Pause()
{
    if (m_playing) {
        m_playing = false;
        m_paused = true;
    }
}

void AudioSource::Stop()
{
    m_playing = false;
    m_paused = false;
    m_time = 0.0;
}

void AudioSource::SetTime(double seconds)
{
    if (!std::isfinite(seconds)) {
        ConsoleLog::Warning("AudioSource::SetTime: a time that is not finite was refused");
        return;
    }
    const double length = m_clip != nullptr ? m_clip->Length() : 0.0;
    m_time = std::clamp(seconds, 0.0, length);
}

void AudioSource::Update()
{
    if (!m_playing || Engine::Time::FrameCount() == m_playFrame) {
        return;
    }
    Advance(m_unscaledTime ? Engine::Time::UnscaledDeltaTime() : Engine::Time::DeltaTime());
}

void AudioSource::Advance(double seconds)
{
    const double length = m_clip != nullptr ? m_clip->Length() : 0.0;
    m_time += seconds;
    if (m_time < length) {
        return;
    }
    // The remainder keeps the overshoot: in a 2 second clip, 1.9 + 0.3 goes on at 0.2. An empty
    // clip must not get here, as fmod by 0 gives NaN.
    if (m_loop && length > 0.0) {
        m_time = std::fmod(m_time, length);
    } else {
        Stop();
    }
}

void AudioSource::OnDisable()
{
    Stop();
}

}  // namespace Engine
