/*
 * Guards the life cycle of one web request. SetState is the gate for phase changes: it asks
 * IsLegalStep first, then traces and stores the new phase, which IsRunning reads.
 */
#include "engine/net/internal/WebTransfer.h"

#include <cassert>

#include "engine/core/ConsoleLog.h"
#include "engine/net/WebRequestSettings.h"

namespace Engine {

// Switches on the target, so each case lists the phases it may be entered from. A step to the
// current phase is refused in every case, so callers must check before repeating one.
bool WebTransfer::IsLegalStep(State from, State to)
{
    switch (to) {
    case State::Created:
        return false;
    case State::Queued:
        return from == State::Created;
    case State::Sent:
        return from == State::Queued;
    case State::Receiving:
        return from == State::Queued || from == State::Sent;
    case State::Ending:
        return from == State::Queued || from == State::Sent || from == State::Receiving;
    case State::Ended:
        return from == State::Ending;
    case State::Disposed:
        return from != State::Disposed;
    }
    // Reached only by a value outside the enumerators; with no default label, compilers can warn
    // when a new state lacks a case.
    return false;
}

std::string_view WebTransfer::StateName(State state)
{
    switch (state) {
    case State::Created:
        return "created";
    case State::Queued:
        return "queued";
    case State::Sent:
        return "sent";
    case State::Receiving:
        return "receiving";
    case State::Ending:
        return "ending";
    case State::Ended:
        return "ended";
    case State::Disposed:
        return "disposed";
    }
    return "unknown";
}

WebTransfer::WebTransfer(std::string url, int timeoutSeconds, std::shared_ptr<DownloadHandler> handler)
    : m_url(std::move(url)), m_timeoutSeconds(timeoutSeconds), m_handler(std::move(handler))
{
}

void WebTransfer::SetState(State next)
{
    if (!IsLegalStep(m_state, next)) {
        ConsoleLog::Error("Web request #{0} {1}: illegal step from {2} to {3}; it stays {2}",
                          {m_serial, m_url, StateName(m_state), StateName(next)});
        assert(false && "WebTransfer::SetState: illegal step; move the transfer only along the steps listed at State");
        // Leaves before the trace and the assignment, so a refused step is never traced as done.
        return;
    }
    // Traced before the assignment because the line needs the old phase from m_state.
    if (WebRequestSettings::TraceStates()) {
        ConsoleLog::Info("Web request #{0} {1}: {2} -> {3}", {m_serial, m_url, StateName(m_state), StateName(next)});
    }
    m_state = next;
}

// Ending still counts, since received bytes and the completion may be outstanding.
bool WebTransfer::IsRunning() const
{
    return m_state == State::Queued || m_state == State::Sent || m_state == State::Receiving ||
           m_state == State::Ending;
}

}  // namespace Engine
