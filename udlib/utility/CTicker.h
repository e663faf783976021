#pragma once

#include <any>
#include <cstdint>
#include <memory>

#include "cslib/utility/Callback.h"

namespace UDLib::Utility {

// Something the tick manager advances with elapsed time. The manager's list shares ownership of
// a registered ticker, so a ticker stays alive while it is registered even when its maker lets go;
// make tickers with std::make_shared.
//
//   auto ticker = std::make_shared<UDLib::Utility::CTimeTicker>(0.5f, 0);
//   ticker->TimerFuncEmpty = [] { Blink(); };  ticker->Start();  ...  ticker->Dispose();
class CTicker : public std::enable_shared_from_this<CTicker> {
public:
    CTicker() = default;
    CTicker(const CTicker&) = default;
    CTicker& operator=(const CTicker&) = default;
    virtual ~CTicker() = default;

    // Passed to the data-taking callbacks.
    std::any data;
    // Given by CTimer; 0 for tickers made elsewhere.
    int id = 0;
    // Periodic callbacks.
    CSLib::Utility::Callback<> TimerFuncEmpty;
    CSLib::Utility::Callback<const std::any&> TimerFuncData;
    // Completion hook of the owner (CTimer installs its completion step here).
    CSLib::Utility::Callback<CTicker&> ATickCompleteFunc;
    // User completion callbacks.
    CSLib::Utility::Callback<> CompleteFuncEmpty;
    CSLib::Utility::Callback<const std::any&> CompleteFuncData;

    virtual void Reset() {}
    virtual void Tick(float time) { static_cast<void>(time); }

    // Appends this ticker to the manager instance's list (a ticker started twice is listed, and
    // advanced, twice). Without a manager nothing is registered and an error line is logged.
    void Start();
    // Takes every entry of this ticker out of the manager's list.
    void Stop();
    // Stop, Reset, then clears the periodic callbacks and the owner's completion hook; the user
    // completion callbacks stay set.
    void Dispose();

protected:
    // Grows with every Stop, so an advance that fires several periods in one tick notices a
    // callback that stopped (or disposed) the ticker and fires no further period.
    std::uint64_t StopCount() const { return m_stopCount; }

private:
    std::uint64_t m_stopCount = 0;
};

}  // namespace UDLib::Utility
