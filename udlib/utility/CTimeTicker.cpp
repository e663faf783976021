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
    m_tickTime = 0.0f;
}

void CTimeTicker::Tick(float time)
{
    if (!(time >= 0.0f) || !std::isfinite(time)) {
        return;  // elapsed time never runs backwards; the manager refuses such values before here
    }
    m_tickTime += time;
    const std::uint64_t stops = StopCount();
    bool firedThisTick = false;
    while (m_delay > 0.0f ? m_tickTime >= m_delay : !firedThisTick) {
        m_tickTime = m_delay > 0.0f ? m_tickTime - m_delay : 0.0f;
        firedThisTick = true;
        if (m_currentCount < std::numeric_limits<int>::max()) {
            ++m_currentCount;
        }
        TimerFuncEmpty();
        TimerFuncData(data);
        if (StopCount() != stops) {
            return;  // a callback stopped, cleared or disposed this ticker
        }
        if (Ended()) {
            Complete();
            return;
        }
    }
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
