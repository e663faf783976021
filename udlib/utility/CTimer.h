#pragma once

#include <any>
#include <cstddef>
#include <map>
#include <memory>
#include <variant>
#include <vector>

#include "cslib/utility/Callback.h"
#include "udlib/utility/CTimeTicker.h"

namespace UDLib::Utility {

// Timeouts and intervals by integer id, on the tick manager's time. Ids are shared by timeouts
// and intervals and start at 1.
//
//   int id = UDLib::Utility::CTimer::SetInterval(CSLib::Utility::Callback<>(this, &Hud::Blink), 0.5f);
//   UDLib::Utility::CTimer::ClearInterval(id);
//
// A timeout with repeat count n completes after n periods of its delay, and with 0 after one;
// its completion runs the closure and clears the timer. An interval calls its callback once per
// period until it is cleared; one callback (same target and function) can be an interval only
// once at a time. Main thread only.
class CTimer {
public:
    CTimer() = delete;

    // Throws std::invalid_argument for a negative delay or repeat count.
    static int SetTimeout(const CSLib::Utility::Callback<>& closure, float delay, int repeatCount);
    static int SetTimeout(const CSLib::Utility::Callback<const std::any&>& closure, float delay, std::any data,
                          int repeatCount);

    // Throws std::logic_error "this function couldn't be setInterval twice!" for a callback
    // that is already an interval, and std::invalid_argument for a negative delay (the callback
    // counts as registered even then).
    static int SetInterval(const CSLib::Utility::Callback<>& UpdateFunc, float delay);
    static int SetInterval(const CSLib::Utility::Callback<const std::any&>& UpdateFunc, float delay, std::any data);

    // Ends the timer with that id: it stops, its id is dropped and an interval's callback may be
    // set again. False (and nothing happens) for an id that names no timer.
    static bool ClearTimeout(int id);
    static bool ClearInterval(int id) { return ClearTimeout(id); }

    // The completion step of a timeout: clears the timer, then runs its user completion callback.
    static void SetTimeoutComplete(CTicker& ticker);

    // The timer of an id, or null.
    static std::shared_ptr<CTimeTicker> Find(int id);
    static std::size_t TimerCount() { return sTickerMap.size(); }
    // Ends every timer and starts the ids at 1 again; for the player's shutdown and for tests.
    static void ClearAll();

private:
    using PeriodicFunc = std::variant<CSLib::Utility::Callback<>, CSLib::Utility::Callback<const std::any&>>;

    static int Register(const std::shared_ptr<CTimeTicker>& ticker);
    static int NextId();
    static void RemoveFunc(const PeriodicFunc& func);
    static bool HasFunc(const PeriodicFunc& func);

    static int sTickerID;
    static std::map<int, std::shared_ptr<CTimeTicker>> sTickerMap;
    static std::vector<PeriodicFunc> funcList;
};

}  // namespace UDLib::Utility
