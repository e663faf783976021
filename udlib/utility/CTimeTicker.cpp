#include "udlib/utility/CTimeTicker.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace UDLib::Utility {

CTimeTicker::CTimeTicker(float delay_, int repeatCount_, std::any data_)
{
    if (delay_ < 0.0f) {
        throw std::invalid_argument("delay不能为负数");
    }
    if (repeatCount_ < 0) {
        throw std::invalid_argument("repeatCount 不能为负数");
    }
    m_delay = delay_;
    m_repeatCount = repeatCount_;
    data = std::move(data_);
    Reset();
}

void CTimeTicker::Reset()
{
    m_currentCount = 0;
    m_tickTime = 0.0;
}

void CTimeTicker::Tick(float time)
{
    if (!(time >= 0.0f) || !std::isfinite(time)) {
        return;  // elapsed time never runs backwards; the manager refuses such values before here
    }
    m_tickTime += time;
    const std::uint64_t stops = StopCount();
    if (!(m_delay > 0.0f)) {
        m_tickTime = 0.0;
        FirePeriod(stops);
        return;
    }
    // The whole periods are counted before any fires, so each turn of the loop uses one of them
    // up whatever the magnitudes: subtracting a tiny delay from a large sum could change nothing.
    const double delay = m_delay;
    const double rest = std::fmod(m_tickTime, delay);
    const double whole = std::round((m_tickTime - rest) / delay);
    std::uint64_t periods =
        whole < static_cast<double>(kMaxPeriodsPerTick) ? static_cast<std::uint64_t>(whole) : kMaxPeriodsPerTick;
    for (; periods > 0; --periods) {
        // What is left after this period, so that a callback that stops the ticker leaves the
        // remaining periods for a later start, as a ticker stopped between ticks would.
        m_tickTime = rest + static_cast<double>(periods - 1) * delay;
        const double expected = m_tickTime;
        if (!FirePeriod(stops) || m_tickTime != expected) {
            return;  // stopped, ended, or reset by a callback
        }
    }
}

bool CTimeTicker::FirePeriod(std::uint64_t stops)
{
    if (m_currentCount < std::numeric_limits<int>::max()) {
        ++m_currentCount;
    }
    TimerFuncEmpty();
    TimerFuncData(data);
    if (StopCount() != stops) {
        return false;  // a callback stopped, cleared or disposed this ticker
    }
    if (Ended()) {
        Complete();
        return false;
    }
    return true;
}

bool CTimeTicker::Ended() const
{
    if (m_repeatCount > 0) {
        return m_currentCount >= m_repeatCount;
    }
    return TimerFuncEmpty.IsNull() && TimerFuncData.IsNull();
}

void CTimeTicker::Complete()
{
    Stop();
    if (ATickCompleteFunc) {
        ATickCompleteFunc(*this);
        return;
    }
    CompleteFuncEmpty();
    CompleteFuncData(data);
}

}  // namespace UDLib::Utility
