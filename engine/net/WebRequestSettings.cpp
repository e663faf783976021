#include "engine/net/WebRequestSettings.h"

#include <cstdlib>
#include <mutex>
#include <optional>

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

}  // namespace Engine
