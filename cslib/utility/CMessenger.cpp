/*
 * Keeps the messenger's process-wide table and list of permanent events, and does the work that
 * needs no callback type. The header's templates reach the table through eventTable(), so
 * additions, removals and broadcasts all see the same entries. OnListenerAdding may leave an empty
 * entry that AddListener then fills; RemoveListener ends with OnListenerRemoved, which drops the
 * entry once its last listener is gone.
 */
#include "cslib/utility/CMessenger.h"

#include <algorithm>
#include <cstdlib>

#include <cxxabi.h>

#include "cslib/utility/CDebugOut.h"

namespace CSLib::Utility {

CMessenger::EventTable& CMessenger::eventTable()
{
    static EventTable table;
    return table;
}

std::vector<std::string>& CMessenger::permanentMessages()
{
    static std::vector<std::string> messages;
    return messages;
}

void CMessenger::MarkAsPermanent(const std::string& eventType)
{
    // The event need not exist yet, and a name marked twice is stored twice, which the search in
    // Cleanup tolerates.
    permanentMessages().push_back(eventType);
}

void CMessenger::Cleanup()
{
    const std::vector<std::string>& permanent = permanentMessages();
    std::vector<std::string> toRemove;
    // Names are collected first because erasing the current entry here would invalidate the
    // iterator the loop advances.
    for (const auto& entry : eventTable()) {
        if (std::find(permanent.begin(), permanent.end(), entry.first) == permanent.end()) {
            toRemove.push_back(entry.first);
        }
    }
    for (const std::string& eventType : toRemove) {
        eventTable().erase(eventType);
    }
}

void CMessenger::PrintEventTable()
{
    CDebugOut::Log("\t\t\t=== MESSENGER PrintEventTable ===");
    for (const auto& [eventType, entry] : eventTable()) {
        const std::string typeText = entry != nullptr && !entry->Empty() ? entry->FullTypeName() : std::string();
        // Passed as an argument so that braces in an event type are not read as format items.
        CDebugOut::LogError("{0}", "\t\t\t" + eventType + "\t\t" + typeText);
    }
}

void CMessenger::OnListenerRemoved(const std::string& eventType)
{
    auto found = eventTable().find(eventType);
    if (found != eventTable().end() && (found->second == nullptr || found->second->Empty())) {
        eventTable().erase(found);
    }
}

void CMessenger::OnBroadcasting(const std::string& /*eventType*/) {}

CMessenger::BroadcastException CMessenger::CreateBroadcastSignatureException(const std::string& eventType)
{
    return BroadcastException("Broadcasting message \"" + eventType +
                              "\" but listeners have a different signature than the broadcaster.");
}

std::string CMessenger::ReadableTypeName(const std::type_info& type)
{
    int status = 0;
    // Given a null buffer, the demangler allocates its result with malloc, hence the free after
    // the copy into text; freeing null after a failure does nothing.
    char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string text = status == 0 && demangled != nullptr ? demangled : type.name();
    std::free(demangled);
    return text;
}

}  // namespace CSLib::Utility
