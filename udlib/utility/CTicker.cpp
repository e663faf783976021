/*
 * Connects a ticker to the MbTickManager instance: Start hands it a shared owner, Stop withdraws
 * the ticker, and Dispose builds on Stop to reset it and drop callbacks.
 */
#include "udlib/utility/CTicker.h"

#include <cassert>

#include "engine/core/ConsoleLog.h"
#include "udlib/utility/MbTickManager.h"

namespace UDLib::Utility {

void CTicker::Start()
{
    // The lock gives null when no std::shared_ptr owns this ticker; with asserts compiled out, the
    // error line below reports it.
    std::shared_ptr<CTicker> self = weak_from_this().lock();
    assert(self != nullptr && "CTicker::Start: make the ticker with std::make_shared so the manager can share it");
    if (self == nullptr) {
        Engine::ConsoleLog::Error("CTicker: a ticker not owned by a std::shared_ptr cannot be started");
        return;
    }
    MbTickManager* manager = MbTickManager::Instance();
    if (manager == nullptr) {
        Engine::ConsoleLog::Error(
            "CTicker: there is no MbTickManager to start the ticker {0} on; add one to a scene object first", id);
        return;
    }
    manager->AddTicker(std::move(self));
}

void CTicker::Stop()
{
    // The manager's list may hold the last owner; this ticker lives until the call returns.
    std::shared_ptr<CTicker> keep = weak_from_this().lock();
    // Counted even without a manager, since a tick in progress compares this number to notice the
    // stop.
    ++m_stopCount;
    if (MbTickManager* manager = MbTickManager::Instance()) {
        manager->RemoveTicker(this);
    }
}

void CTicker::Dispose()
{
    std::shared_ptr<CTicker> keep = weak_from_this().lock();
    Stop();
    Reset();
    TimerFuncEmpty = nullptr;
    TimerFuncData = nullptr;
    ATickCompleteFunc = nullptr;
}

}  // namespace UDLib::Utility
