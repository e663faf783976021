#include "udlib/utility/MbEvent.h"

#include "engine/scene/ComponentRegistry.h"

namespace {
[[maybe_unused]] const bool registered = [] {
    Engine::ComponentRegistry::Shared().Register<MbEvent>("MbEvent").Field("m_eventTag", &MbEvent::m_eventTag);
    return true;
}();
}  // namespace

bool MbEvent::OnTriggerEvent(const std::string& tag)
{
    if (m_disposed || IsDestroyed() || tag != m_eventTag || !m_eventCallback) {
        return false;
    }
    // A copy: the callback may dispose this registration.
    const auto callback = m_eventCallback;
    callback(tag, Owner());
    return true;
}

void MbEvent::Dispose()
{
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    m_eventCallback = nullptr;
    Destroy();
}
