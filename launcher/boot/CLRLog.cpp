/*
 * Filters log messages by level and category, builds their text and delivers it to the event's
 * handlers first and the core debug output second. The filter comes before the formatting, so a
 * dropped message costs no text building. A static initialiser also installs a sink that sends
 * manifest lines down the same path, under the same level filter.
 */
#include "launcher/boot/CLRLog.h"

#include <algorithm>
#include <span>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/Format.h"
#include "launcher/manifest/CLRManifestLog.h"
#include "udlib/utility/CDebugOut.h"

namespace {

using CoreOut = CSLib::Utility::CDebugOut;
using LEVEL = CSLib::Utility::CDebugOut::LEVEL;

// Asked anew for each message and not cached here, so a changed level counts from the next message
// on.
LEVEL LevelInForce()
{
    return UDLib::Utility::CDebugOut::Default().Level();
}

// Raises the event, then hands the text to the core output with the flag set around the call.
void Deliver(clrLogType type, Engine::LogType engineType, const std::string& text,
             void (*coreCall)(const CSLib::Utility::Value&))
{
    if (!CLRLog::LogMessageEvent.Empty()) {
        CLRLog::LogMessageEvent.Invoke(type, engineType, text);
    }
    // Still false while the event's handlers run. During the core call it lets a reader of the
    // flag tell a line that was already offered to the event from one written to the core output
    // directly.
    CLRLog::isInCustomLog = true;
    coreCall(CSLib::Utility::Value(text));
    CLRLog::isInCustomLog = false;
}

// Manifest and transfer errors belong to the download flow, which logs in category AA_Other.
void ManifestLine(CLRManifestLog::Level level, const std::string& text)
{
    // Only the Error level stays an error; every other manifest level becomes a warning.
    if (level == CLRManifestLog::Level::Error) {
        CLRLog::Error(clrLogType::AA_Other, "{0}", {text});
    } else {
        CLRLog::Warning(clrLogType::AA_Other, "{0}", {text});
    }
}

// Set as the launcher library is loaded, before any of its code reads a manifest.
const bool manifestLinesToLog = (CLRManifestLog::SetSink(&ManifestLine), true);

}  // namespace

std::string CLRLog::MessageText(const CSLib::Utility::Value& format, const std::vector<CSLib::Utility::Value>& args)
{
    const std::string text = format.ToString();
    return args.empty() ? text : CSLib::Utility::Format(text, std::span<const CSLib::Utility::Value>(args));
}

void CLRLog::Log(clrLogType type, const CSLib::Utility::Value& format, const std::vector<CSLib::Utility::Value>& args)
{
    // The level in force is a threshold: a message whose own level equals it passes, a lower one
    // is dropped. The category list is consulted here alone, so a LoadAsset warning or error still
    // gets through.
    if (LevelInForce() > LEVEL::INFOR ||
        std::find(IgnoreTypeList.begin(), IgnoreTypeList.end(), type) != IgnoreTypeList.end()) {
        return;
    }
    Deliver(type, Engine::LogType::Info, MessageText(format, args), &CoreOut::Log);
}

void CLRLog::Warning(clrLogType type, const CSLib::Utility::Value& format,
                     const std::vector<CSLib::Utility::Value>& args)
{
    if (LevelInForce() > LEVEL::WARNING) {
        return;
    }
    Deliver(type, Engine::LogType::Warning, MessageText(format, args), &CoreOut::LogWarning);
}

void CLRLog::Error(clrLogType type, const CSLib::Utility::Value& format, const std::vector<CSLib::Utility::Value>& args)
{
    if (LevelInForce() > LEVEL::ERROR) {
        return;
    }
    Deliver(type, Engine::LogType::Error, MessageText(format, args), &CoreOut::LogError);
}

void CLRLog::Error(const CSLib::Utility::Value& fmt, const std::vector<CSLib::Utility::Value>& args)
{
    Error(clrLogType::AA_Other, fmt, args);
}

CSLib::Utility::DateTime CLRLog::LogWithTime(const std::string& /*message*/)
{
    return CSLib::Utility::DateTime::Now();
}

int CLRLog::StartLogWithTime(clrLogType /*type*/, const std::string& /*s*/)
{
    return 0;
}

int CLRLog::EndLogWithTime(clrLogType /*type*/, const std::string& /*s*/)
{
    return 0;
}

void CLRLog::ResetState()
{
    // Repeats the initialiser in the header, so the two must change together.
    IgnoreTypeList = {clrLogType::LoadAsset};
    // A fresh event drops all subscribers, who must subscribe again. The manifest sink is left
    // installed.
    LogMessageEvent = LogMessageHandlers();
    isInCustomLog = false;
}
