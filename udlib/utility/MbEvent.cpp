/*
 * Runs one tagged callback on request until Dispose retires the registration.
 */
#include "udlib/utility/MbEvent.h"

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
    // A repeated call must not reach Destroy a second time.
    if (m_disposed) {
        return;
    }
    m_disposed = true;
    m_eventCallback = nullptr;
    Destroy();
}
