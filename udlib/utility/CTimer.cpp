/*
 * Keeps timeouts and intervals as tickers in a map by id. The set calls configure a ticker, and
 * Register starts it and files it under the next free id. A timeout stores its closure as a
 * completion callback and hooks in SetTimeoutComplete, so the ticker's end leads back to
 * ClearTimeout. An interval uses the periodic callbacks instead and is also entered in funcList,
 * which is how a duplicate is refused. The state is static and has no lock.
 */
#include "udlib/utility/CTimer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <utility>

namespace UDLib::Utility {

int CTimer::sTickerID = 0;
std::map<int, std::shared_ptr<CTimeTicker>> CTimer::sTickerMap;
std::vector<CTimer::PeriodicFunc> CTimer::funcList;

int CTimer::SetTimeout(const CSLib::Utility::Callback<>& closure, float delay, int repeatCount)
{
    auto ticker = std::make_shared<CTimeTicker>(delay, repeatCount);
    // Being a completion callback, the closure runs once at the end: a delay of 0.5 with
    // repeatCount 3 runs it after 1.5 seconds, not three times.
    ticker->CompleteFuncEmpty = closure;
    ticker->ATickCompleteFunc = &CTimer::SetTimeoutComplete;
    return Register(ticker);
}

int CTimer::SetTimeout(const CSLib::Utility::Callback<const std::any&>& closure, float delay, std::any data,
                       int repeatCount)
{
    auto ticker = std::make_shared<CTimeTicker>(delay, repeatCount, std::move(data));
    ticker->CompleteFuncData = closure;
    ticker->ATickCompleteFunc = &CTimer::SetTimeoutComplete;
    return Register(ticker);
}

int CTimer::SetInterval(const CSLib::Utility::Callback<>& UpdateFunc, float delay)
{
    if (HasFunc(UpdateFunc)) {
        throw std::logic_error("this function couldn't be setInterval twice!");
    }
    funcList.emplace_back(UpdateFunc);
    auto ticker = std::make_shared<CTimeTicker>(delay, 0);
    ticker->TimerFuncEmpty = UpdateFunc;
    return Register(ticker);
}

int CTimer::SetInterval(const CSLib::Utility::Callback<const std::any&>& UpdateFunc, float delay, std::any data)
{
    if (HasFunc(UpdateFunc)) {
        throw std::logic_error("this function couldn't be setInterval twice!");
    }
    funcList.emplace_back(UpdateFunc);
    auto ticker = std::make_shared<CTimeTicker>(delay, 0, std::move(data));
    ticker->TimerFuncData = UpdateFunc;
    return Register(ticker);
}

int CTimer::Register(const std::shared_ptr<CTimeTicker>& ticker)
{
    ticker->Start();
    const int id = NextId();
    sTickerID = id;
    ticker->id = id;
    sTickerMap[id] = ticker;
    return id;
}

int CTimer::NextId()
{
    // After 2^31 - 1 ids the count starts over at 1, skipping ids that still name a timer.
    int id = sTickerID;
    do {
        // The maximum is tested before adding, because signed overflow is undefined.
        id = id == std::numeric_limits<int>::max() ? 1 : id + 1;
    } while (sTickerMap.contains(id));
    return id;
}

bool CTimer::ClearTimeout(int id)
{
    auto found = sTickerMap.find(id);
    if (found == sTickerMap.end()) {
        return false;
    }
    // Moved out before the erase so that the ticker outlives its map entry for the steps below.
    std::shared_ptr<CTimeTicker> ticker = std::move(found->second);
    sTickerMap.erase(found);
    ticker->Stop();
    if (ticker->TimerFuncEmpty) {
        RemoveFunc(ticker->TimerFuncEmpty);
    }
    if (ticker->TimerFuncData) {
        RemoveFunc(ticker->TimerFuncData);
    }
    return true;
}

void CTimer::SetTimeoutComplete(CTicker& ticker)
{
    // The ticker stays alive through the callbacks even though its timer is gone.
    std::shared_ptr<CTicker> keep = ticker.weak_from_this().lock();
    // Clearing comes first, so inside the closure the id no longer names a timer and Find returns
    // null for it.
    ClearTimeout(ticker.id);
    ticker.CompleteFuncEmpty();
    ticker.CompleteFuncData(ticker.data);
}

std::shared_ptr<CTimeTicker> CTimer::Find(int id)
{
    auto found = sTickerMap.find(id);
    return found == sTickerMap.end() ? nullptr : found->second;
}

void CTimer::ClearAll()
{
    std::map<int, std::shared_ptr<CTimeTicker>> timers = std::move(sTickerMap);
    // A moved-from map is only guaranteed to be valid, not empty, so it is cleared explicitly.
    sTickerMap.clear();
    funcList.clear();
    sTickerID = 0;
    for (auto& [id, ticker] : timers) {
        ticker->Stop();
    }
}

void CTimer::RemoveFunc(const PeriodicFunc& func)
{
    auto found = std::find(funcList.begin(), funcList.end(), func);
    if (found != funcList.end()) {
        funcList.erase(found);
    }
}

bool CTimer::HasFunc(const PeriodicFunc& func)
{
    // Variants compare equal only when they hold the same alternative, so a callback without
    // arguments never matches one that takes data.
    return std::find(funcList.begin(), funcList.end(), func) != funcList.end();
}

}  // namespace UDLib::Utility
