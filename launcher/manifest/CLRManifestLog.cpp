/*
 * Hands each warning or error line to one process-wide sink function, or to the core debug output
 * while that pointer is null.
 */
#include "launcher/manifest/CLRManifestLog.h"

#include <atomic>

#include "cslib/utility/CDebugOut.h"

namespace {

// Constant-initialised, so a sink set while another library is being loaded is never overwritten.
constinit std::atomic<CLRManifestLog::Sink> sink{nullptr};

void Deliver(CLRManifestLog::Level level, const std::string& text)
{
    // The pointer is loaded once into target, so a SetSink(nullptr) on another thread between the
    // test and the call cannot turn it into a null call.
    if (const CLRManifestLog::Sink target = sink.load(std::memory_order_acquire)) {
        target(level, text);
    } else if (level == CLRManifestLog::Level::Error) {
        CSLib::Utility::CDebugOut::LogError(CSLib::Utility::Value(text));
    } else {
        CSLib::Utility::CDebugOut::LogWarning(CSLib::Utility::Value(text));
    }
}

}  // namespace

void CLRManifestLog::SetSink(Sink value)
{
    sink.store(value, std::memory_order_release);
}

void CLRManifestLog::Warning(const std::string& text)
{
    Deliver(Level::Warning, text);
}

void CLRManifestLog::Error(const std::string& text)
{
    Deliver(Level::Error, text);
}
