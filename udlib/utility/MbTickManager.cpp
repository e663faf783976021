/*
 * Steps a list of tickers in insertion order. Update turns the engine clock into a delta for
 * DoTick, which can also be called directly, even from inside a ticker. m_tickDepth counts the
 * walks in progress: while it is above zero, removals leave null entries and set m_hasHoles, and
 * the outermost walk compacts the list when it ends. Tickers and TickerCount skip those nulls.
 */
#include "udlib/utility/MbTickManager.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "engine/core/ConsoleLog.h"
#include "engine/core/Time.h"

namespace UDLib::Utility {

Engine::ObjectRef<MbTickManager> MbTickManager::m_instance;

MbTickManager* MbTickManager::Instance()
{
    return m_instance.Get();
}

void MbTickManager::OnCreate()
{
    MbTickManager* current = m_instance.Get();
    // Throwing before the assignment leaves the existing instance in place.
    if (current != nullptr && current != this) {
        throw std::logic_error("SingleTon Class!Get it by Instance attribute!");
    }
    m_instance = this;
    m_tickerList.clear();
}

void MbTickManager::OnEnable()
{
    // Time spent disabled is not delivered, like time spent stopped.
    m_lastTime = Engine::Time::TimeSinceStartExact();
}

void MbTickManager::OnDestroy()
{
    // A rejected second manager must not clear the reference to the real one.
    if (m_instance.Get() == this) {
        m_instance.Reset();
    }
    m_isRunning = false;
    if (m_tickDepth == 0) {
        m_tickerList.clear();
    } else {
        // Destroyed from within a tick: the entries become null but the size stays, so the walk
        // runs on and finds nothing to call.
        std::fill(m_tickerList.begin(), m_tickerList.end(), nullptr);
        m_hasHoles = true;
    }
}

void MbTickManager::AddTicker(std::shared_ptr<CTicker> t)
{
    if (t == nullptr) {
        Engine::ConsoleLog::Warning("MbTickManager: AddTicker was given no ticker");
        return;
    }
    m_tickerList.push_back(std::move(t));
}

void MbTickManager::RemoveTicker(const CTicker* t)
{
    if (t == nullptr) {
        return;
    }
    auto same = [t](const std::shared_ptr<CTicker>& entry) { return entry.get() == t; };
    if (m_tickDepth == 0) {
        std::erase_if(m_tickerList, same);
        return;
    }
    // A tick is walking the list: leave holes that the walk skips and the end of the walk closes.
    for (std::shared_ptr<CTicker>& entry : m_tickerList) {
        // If A in [A, B] removes itself during its tick, erasing at once would move B to index 0
        // and the walk would miss it; [null, B] keeps B at 1.
        if (same(entry)) {
            entry = nullptr;
            m_hasHoles = true;
        }
    }
}

void MbTickManager::StartTick()
{
    // Restarting the clock here also drops time not yet delivered when the manager is already
    // running.
    m_lastTime = Engine::Time::TimeSinceStartExact();
    m_isRunning = true;
}

void MbTickManager::Update()
{
    if (!m_isRunning) {
        return;
    }
    const double now = Engine::Time::TimeSinceStartExact();
    const double elapsed = std::max(0.0, now - m_lastTime);
    m_lastTime = now;
    // The subtraction is done in double; only the small difference is narrowed to float.
    DoTick(static_cast<float>(elapsed));
}

void MbTickManager::DoTick(float dtime)
{
    // The negated comparison catches NaN as well as negative values.
    if (!(dtime >= 0.0f) || !std::isfinite(dtime)) {
        Engine::ConsoleLog::Warning(
            "MbTickManager: DoTick refuses the elapsed time {0}; it must be finite and not negative",
            static_cast<double>(dtime));
        return;
    }
    ++m_tickDepth;
    // With three tickers, one added by a callback lands at index 3 and is not reached. Indexing
    // also survives the reallocation that such an addition may cause.
    const std::size_t count = m_tickerList.size();
    for (std::size_t index = 0; index < count && index < m_tickerList.size(); ++index) {
        // A local owner keeps the ticker alive while a callback clears or removes it.
        std::shared_ptr<CTicker> ticker = m_tickerList[index];
        if (ticker == nullptr) {
            continue;
        }
        try {
            ticker->Tick(dtime);
        } catch (const std::exception& error) {
            Engine::ConsoleLog::Error("MbTickManager: the ticker {0} failed: {1}", ticker->id, error.what());
        } catch (...) {
            Engine::ConsoleLog::Error("MbTickManager: the ticker {0} failed", ticker->id);
        }
    }
    --m_tickDepth;
    // A nested DoTick must leave the holes alone, since compacting would shift entries under the
    // outer walk's index.
    if (m_tickDepth == 0 && m_hasHoles) {
        std::erase(m_tickerList, nullptr);
        m_hasHoles = false;
    }
}

std::vector<std::shared_ptr<CTicker>> MbTickManager::Tickers() const
{
    std::vector<std::shared_ptr<CTicker>> listed;
    std::copy_if(m_tickerList.begin(), m_tickerList.end(), std::back_inserter(listed),
                 [](const std::shared_ptr<CTicker>& entry) { return entry != nullptr; });
    return listed;
}

std::size_t MbTickManager::TickerCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_tickerList.begin(), m_tickerList.end(),
                      [](const std::shared_ptr<CTicker>& entry) { return entry != nullptr; }));
}

}  // namespace UDLib::Utility
