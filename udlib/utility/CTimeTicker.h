#pragma once

#include <any>
#include <cstdint>

#include "udlib/utility/CTicker.h"

namespace UDLib::Utility {

// Turns elapsed time into periodic callbacks.
//
//   auto blink = std::make_shared<UDLib::Utility::CTimeTicker>(0.5f, 3);   // three periods of 0.5 s
//   blink->TimerFuncEmpty = [] { Toggle(); };  blink->Start();
//
// Each whole period of the delay that has elapsed fires the periodic callbacks once
// (TimerFuncEmpty, then TimerFuncData with data), so a long tick that holds three periods fires
// three times; the rest carries over to the next tick. A delay of 0 fires once per tick. At most
// kMaxPeriodsPerTick periods fire in one tick and the time of any beyond is dropped: a delay far
// below the frame time cannot be honoured period by period (the engine caps a frame's delta
// anyway, Engine::Time::MaximumDeltaTime). Time accumulates in double, so a small delay keeps
// counting after hours of running.
// The ticker ends after m_repeatCount periods; with a repeat count of 0 it runs until it is
// stopped when a periodic callback is set (an interval), and ends after its first period when
// none is (a timeout fires once). At its end it leaves the manager's list and calls
// ATickCompleteFunc with itself, or, without that hook, the user completion callbacks.
class CTimeTicker : public CTicker {
public:
    // Throws std::invalid_argument for a negative delay ("delay不能为负数"), then for a negative
    // repeat count ("repeatCount 不能为负数").
    CTimeTicker(float delay_, int repeatCount_, std::any data_ = {});

    void Reset() override;
    void Tick(float time) override;

    float Delay() const { return m_delay; }
    int CurrentCount() const { return m_currentCount; }
    int RepeatCount() const { return m_repeatCount; }
    double TickTime() const { return m_tickTime; }

    static constexpr std::uint64_t kMaxPeriodsPerTick = 10000;

private:
    // Counts and fires one period; false when a callback stopped the ticker or it ended.
    bool FirePeriod(std::uint64_t stops);
    bool Ended() const;
    void Complete();

    float m_delay = 0.0f;
    int m_currentCount = 0;
    int m_repeatCount = 0;
    double m_tickTime = 0.0;
};

}  // namespace UDLib::Utility
