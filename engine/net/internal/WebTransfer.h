#pragma once

// Internal to engine/net: the state of one web request, shared by the request, its operation and
// the driver that moves it. Not for game code; include WebRequest.h instead.

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <curl/curl.h>

#include "engine/net/DownloadHandler.h"
#include "engine/net/WebUrl.h"

namespace Engine {

class WebRequestDriver;
class WebRequestOperation;

class WebTransfer {
public:
    // One phase at a time, changed only through SetState. The legal steps (IsLegalStep):
    //
    //   Created   -> Queued     Send(): the driver lists it and gives it a serial
    //   Queued    -> Sent       network: its easy handle joined the multi handle
    //   Queued    -> Receiving  local: the file or package entry is open
    //   Sent      -> Receiving  network: the first response header arrived
    //   Queued, Sent, Receiving
    //             -> Ending     ended on its side (result, read done, refusal, abort, unusable URL);
    //                           received bytes may still wait for the handler
    //   Ending    -> Ended      completed: the error is fixed, the handler completes, the operation
    //                           finishes
    //   any but Disposed
    //             -> Disposed   Dispose(): no handler step follows
    enum class State { Created, Queued, Sent, Receiving, Ending, Ended, Disposed };

    static bool IsLegalStep(State from, State to);
    // "created", "queued", ...: the words of the trace.
    static std::string_view StateName(State state);

    WebTransfer(std::string url, int timeoutSeconds, std::shared_ptr<DownloadHandler> handler);
    WebTransfer(const WebTransfer&) = delete;
    WebTransfer& operator=(const WebTransfer&) = delete;

    State CurrentState() const { return m_state; }
    // Moves to `next`. An illegal step is a fault of engine/net: it is logged and asserted, and
    // where asserts are off the phase stays. Traced when WebRequestSettings::TraceStates is on.
    void SetState(State next);
    // Sent and not yet completed or disposed: the driver moves it every frame.
    bool IsRunning() const;
    // Serials start at 1, so a transfer that was ever sent keeps a non-zero one, disposed or not.
    bool WasSent() const { return m_serial != 0; }

    // Runs one step of the handler. An abort from inside it is finished by the delivery loop after
    // the step returns, not inside it; InHandlerStep tells which.
    template <typename Step>
    decltype(auto) RunHandlerStep(Step&& step)
    {
        HandlerStepGuard guard(m_inHandlerStep);
        return step();
    }
    bool InHandlerStep() const { return m_inHandlerStep; }

    // The easy handle, held exactly while it is inside the driver's multi handle: the driver
    // attaches it once added and detaches it to remove it, before the last owner lets go.
    CURL* Easy() const { return m_easy; }
    void AttachEasy(CURL* easy) { m_easy = easy; }
    CURL* DetachEasy() { return std::exchange(m_easy, nullptr); }

    // What the request reads.
    std::string m_url;
    int m_timeoutSeconds = 0;
    std::shared_ptr<DownloadHandler> m_handler;
    std::optional<WebUrl> m_target;

    std::uint64_t m_serial = 0;  // set when sent; unique within the driver
    std::string m_error;
    std::int64_t m_responseCode = 0;
    std::uint64_t m_downloadedBytes = 0;
    std::optional<std::uint64_t> m_contentLength;
    bool m_contentLengthDelivered = false;
    // The operation to complete; cleared when the request is disposed.
    WebRequestOperation* m_operation = nullptr;
    std::weak_ptr<WebRequestDriver> m_driver;

    // Body bytes received from the network and not yet handed to the handler.
    std::vector<std::uint8_t> m_pending;
    // The buffer being handed to the handler; swapped with m_pending each frame so both keep
    // their capacity instead of growing afresh every frame.
    std::vector<std::uint8_t> m_delivering;
    // Why it ended on its side (empty: success), set on the step to Ending.
    std::string m_endError;

    // Network transfers.
    std::string m_statusLine;
    std::string m_extraCaFile;
    std::string m_tlsSetupError;
    char m_curlError[CURL_ERROR_SIZE] = {};

    // Local transfers: a file is read piece by piece, a package entry at once.
    std::unique_ptr<std::ifstream> m_file;
    std::optional<std::vector<std::uint8_t>> m_entryBytes;
    std::size_t m_entryOffset = 0;

private:
    // Restores the flag however the step leaves.
    class HandlerStepGuard {
    public:
        explicit HandlerStepGuard(bool& flag) : m_flag(flag), m_was(std::exchange(flag, true)) {}
        ~HandlerStepGuard() { m_flag = m_was; }
        HandlerStepGuard(const HandlerStepGuard&) = delete;
        HandlerStepGuard& operator=(const HandlerStepGuard&) = delete;

    private:
        bool& m_flag;
        bool m_was;
    };

    State m_state = State::Created;
    bool m_inHandlerStep = false;
    CURL* m_easy = nullptr;
};

}  // namespace Engine
