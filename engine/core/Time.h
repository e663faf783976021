#pragma once

#include <cstdint>

namespace Engine {

class PlayerLoop;

// The frame clock. The player loop sets these values once per frame at its time-advance stage;
// during a frame they describe that frame. Scaled values follow TimeScale; unscaled ones do not.
//
//   position += speed * Engine::Time::DeltaTime();
//
// The first frame has a delta of 0. On the virtual clock every later frame has the loop's fixed
// virtual delta; in real time it is the measured time between frame starts, cut to
// MaximumDeltaTime() so that a pause (a sleeping laptop, a stopped process) reaches timers and
// physics as one long frame, not as an hour of periods at once. During a physics step
// (FixedUpdate) DeltaTime() is FixedDeltaTime().
class Time {
public:
    Time() = delete;

    static float DeltaTime() { return static_cast<float>(s_deltaTime); }
    static float UnscaledDeltaTime() { return static_cast<float>(s_unscaledDeltaTime); }
    // Scaled seconds since the loop started.
    static float TimeSinceStart() { return static_cast<float>(s_time); }
    static float UnscaledTimeSinceStart() { return static_cast<float>(s_unscaledTime); }
    // The same two values at full precision, for waits that must not drift on long runs.
    static double TimeSinceStartExact() { return s_time; }
    static double UnscaledTimeSinceStartExact() { return s_unscaledTime; }

    static float TimeScale() { return static_cast<float>(s_timeScale); }
    // Negative or non-finite values are refused with a warning; 0 pauses scaled time.
    static void SetTimeScale(float scale);

    // Frames completed since the loop started; 0 during the first frame.
    static std::int64_t FrameCount() { return s_frameCount; }

    // Length of one physics step in scaled seconds (default 0.02).
    static float FixedDeltaTime() { return static_cast<float>(s_fixedDeltaTime); }
    // Values that are not positive and finite are refused with a warning.
    static void SetFixedDeltaTime(float seconds);

    // The longest unscaled delta one real-time frame delivers, in seconds (default 1/3); the
    // scaled delta is that times TimeScale. Values that are not positive and finite are refused
    // with a warning.
    static float MaximumDeltaTime() { return static_cast<float>(s_maximumDeltaTime); }
    static void SetMaximumDeltaTime(float seconds);

private:
    friend class PlayerLoop;
    static void ResetClock();

    static inline double s_deltaTime = 0.0;
    static inline double s_unscaledDeltaTime = 0.0;
    static inline double s_time = 0.0;
    static inline double s_unscaledTime = 0.0;
    static inline double s_timeScale = 1.0;
    static inline double s_fixedDeltaTime = 0.02;
    static constexpr double kDefaultMaximumDeltaTime = 1.0 / 3.0;
    static inline double s_maximumDeltaTime = kDefaultMaximumDeltaTime;
    static inline std::int64_t s_frameCount = 0;
};

}  // namespace Engine
