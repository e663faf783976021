#include "engine/host/MessageReceiver.h"

namespace Engine {

bool MessageReceiver::DeclaresMessage(std::string_view method) const
{
    for (const Entry& entry : m_messages) {
        if (entry.first == method) {
            return true;
        }
    }
    return false;
}

bool MessageReceiver::ReceiveMessage(std::string_view method, const std::string& text)
{
    // A copy, so that a receiver that registers more messages while handling one cannot disturb the walk.
    const std::vector<Entry> entries = m_messages;
    bool received = false;
    for (const Entry& entry : entries) {
        if (entry.first == method) {
            entry.second(*this, text);
            received = true;
        }
    }
    return received;
}

}  // namespace Engine
