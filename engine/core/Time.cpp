/*
 * Guards the clock's settings and restores its starting state; a refused value leaves the previous
 * setting in force.
 */
#include "engine/core/Time.h"

#include <cmath>

#include "engine/core/ConsoleLog.h"

namespace Engine {

void Time::SetTimeScale(float scale)
{
    // The finite test is needed for NaN, which would pass the comparison with 0.
    if (!std::isfinite(scale) || scale < 0.0f) {
        ConsoleLog::Warning("Time scale {0} refused: it must be 0 or more", scale);
        return;
    }
    s_timeScale = scale;
}

void Time::SetFixedDeltaTime(float seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        ConsoleLog::Warning("Fixed delta time {0} refused: it must be above 0", seconds);
        return;
    }
    s_fixedDeltaTime = seconds;
}

void Time::SetMaximumDeltaTime(float seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0.0f) {
        ConsoleLog::Warning("Maximum delta time {0} refused: it must be above 0", seconds);
        return;
    }
    s_maximumDeltaTime = seconds;
}

// Resets the settings along with the counters, so a custom time scale or step length does not
// survive it.
void Time::ResetClock()
{
    s_deltaTime = 0.0;
    s_unscaledDeltaTime = 0.0;
    s_time = 0.0;
    s_unscaledTime = 0.0;
    s_timeScale = 1.0;
    s_fixedDeltaTime = 0.02;
    s_maximumDeltaTime = kDefaultMaximumDeltaTime;
    s_frameCount = 0;
}

}  // namespace Engine
