#include "engine/net/WebRequestSettings.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>

namespace Engine {

namespace {

std::mutex& SettingsMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Absent until set or first read from the environment.
std::optional<std::string>& ExtraCaValue()
{
    static std::optional<std::string> value;
    return value;
}

// 0 until set or read from the environment, then 1 (off) or 2 (on). Lock-free and trivially
// destroyed, since transfers change phase in destruction steps at process exit too.
std::atomic<int>& TraceValue()
{
    static std::atomic<int> value{0};
    return value;
}

}  // namespace

std::string WebRequestSettings::ExtraCaFile()
{
    std::lock_guard lock(SettingsMutex());
    std::optional<std::string>& value = ExtraCaValue();
    if (!value) {
        const char* fromEnvironment = std::getenv("PELAGO_EXTRA_CA");
        value = fromEnvironment != nullptr ? std::string(fromEnvironment) : std::string();
    }
    return *value;
}

void WebRequestSettings::SetExtraCaFile(std::string path)
{
    std::lock_guard lock(SettingsMutex());
    ExtraCaValue() = std::move(path);
}

bool WebRequestSettings::TraceStates()
{
    std::atomic<int>& value = TraceValue();
    int current = value.load();
    if (current == 0) {
        const char* text = std::getenv("PELAGO_WEB_TRACE");
        const std::string_view fromEnvironment = text != nullptr ? text : "";
        const int read = !fromEnvironment.empty() && fromEnvironment != "0" ? 2 : 1;
        // A value set meanwhile wins over the environment.
        current = value.compare_exchange_strong(current, read) ? read : current;
    }
    return current == 2;
}

void WebRequestSettings::SetTraceStates(bool on)
{
    TraceValue().store(on ? 2 : 1);
}

}  // namespace Engine
