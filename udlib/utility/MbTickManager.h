#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "udlib/utility/CTicker.h"

namespace UDLib::Utility {

// The one tick manager of the process: advances its tickers with elapsed scaled engine time.
//
//   Engine::SceneObject::Create("Ticks").AddComponent<UDLib::Utility::MbTickManager>();
//   UDLib::Utility::MbTickManager::Instance()->StartTick();
//
// While running (StartTick until StopTick) and enabled, its per-frame step passes the time since
// the last delivery to DoTick, so each frame's time arrives once and time spent stopped or
// disabled is never delivered. A second manager's creation step throws "SingleTon Class!Get it by
// Instance attribute!" (the engine logs it); that manager never becomes the instance.
class MbTickManager : public Engine::Cloneable<MbTickManager, Engine::Behaviour> {
public:
    MbTickManager() = default;
    // A copy (an instantiated object) starts with no tickers and not running.
    MbTickManager(const MbTickManager& other) : Cloneable(other) {}

    // The instance, or null before its creation step and after its destruction.
    static MbTickManager* Instance();

    // Appends the ticker; the same ticker may be listed more than once.
    void AddTicker(std::shared_ptr<CTicker> t);
    // Takes every entry of the ticker out of the list.
    void RemoveTicker(const CTicker* t);
    void RemoveTicker(const std::shared_ptr<CTicker>& t) { RemoveTicker(t.get()); }

    void StartTick();
    void StopTick() { m_isRunning = false; }
    bool IsRunning() const { return m_isRunning; }

    // Calls Tick(dtime) on every ticker listed when the call began, in list order. Tickers
    // added by a callback wait for the next call; tickers removed by a callback are not ticked
    // again in this one. A ticker whose Tick throws is logged and the others still tick.
    // A negative or non-finite dtime is refused with a warning.
    void DoTick(float dtime);

    // The listed tickers in order (a ticker listed twice appears twice).
    std::vector<std::shared_ptr<CTicker>> Tickers() const;
    std::size_t TickerCount() const;

protected:
    void OnCreate() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    static Engine::ObjectRef<MbTickManager> m_instance;

    // Seconds since start at full precision: a 32-bit time since start cannot resolve a frame
    // after a few hours of play.
    double m_lastTime = 0.0;
    bool m_isRunning = false;
    std::vector<std::shared_ptr<CTicker>> m_tickerList;
    int m_tickDepth = 0;
    bool m_hasHoles = false;
};

}  // namespace UDLib::Utility
