#include "engine/net/internal/WebRequestDriver.h"

#include <algorithm>
#include <mutex>
#include <thread>

#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/net/WebRequestManager.h"
#include "engine/net/WebRequestOperation.h"
#include "engine/net/internal/WebRequestErrors.h"

namespace Engine {

namespace {

constexpr std::size_t kMaxSpareEasyHandles = 32;

std::shared_ptr<WebRequestDriver>& Slot()
{
    static std::shared_ptr<WebRequestDriver> slot;
    return slot;
}

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

WebRequestDriver::WebRequestDriver()
{
    GlobalInit();
    m_multi = curl_multi_init();
    // Many small files from one host: keep their connections open between requests.
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, 64L);
}

WebRequestDriver::~WebRequestDriver()
{
    for (const std::shared_ptr<WebTransfer>& transfer : m_active) {
        ReleaseEasy(*transfer);
        if (transfer->IsRunning()) {
            End(*transfer, WebRequestErrors::kShutDown);
            transfer->SetState(WebTransfer::State::Ended);
            transfer->m_error = transfer->m_endError;
        }
    }
    m_active.clear();
    for (CURL* easy : m_spareEasy) {
        curl_easy_cleanup(easy);
    }
    if (m_multi != nullptr) {
        curl_multi_cleanup(m_multi);
    }
}

std::shared_ptr<WebRequestDriver> WebRequestDriver::Instance()
{
    std::shared_ptr<WebRequestDriver>& slot = Slot();
    if (!slot) {
        slot = std::make_shared<WebRequestDriver>();
    }
    return slot;
}

std::shared_ptr<WebRequestDriver> WebRequestDriver::Existing()
{
    return Slot();
}

void WebRequestDriver::ShutdownInstance()
{
    std::shared_ptr<WebRequestDriver> driver = Slot();
    if (!driver) {
        return;
    }
    driver->EndAll(WebRequestErrors::kShutDown);
    Slot().reset();
    PlayerLoop& loop = PlayerLoop::Instance();
    loop.RemoveStageHandler(FrameStage::WebRequests, CSLib::Utility::Delegate<>(&WebRequestManager::Progress));
    loop.SetIdleWaiter({});
}

// The loop forgets its hooks when it is reset, so they are set again with every request.
// Removing first keeps a single registration.
void WebRequestDriver::Hook()
{
    PlayerLoop& loop = PlayerLoop::Instance();
    if (loop.InFrame() && loop.CurrentStage() == FrameStage::WebRequests) {
        return;  // the stage is running, so the hook is in place
    }
    CSLib::Utility::Delegate<> step(&WebRequestManager::Progress);
    loop.RemoveStageHandler(FrameStage::WebRequests, step);
    loop.AddStageHandler(FrameStage::WebRequests, step);
    loop.SetIdleWaiter([](std::chrono::microseconds maxWait) { WebRequestManager::WaitForNetwork(maxWait); });
}

void WebRequestDriver::Start(const std::shared_ptr<WebTransfer>& transfer)
{
    Hook();
    transfer->m_driver = weak_from_this();
    transfer->m_serial = ++m_lastSerial;
    transfer->SetState(WebTransfer::State::Queued);
    m_active.push_back(transfer);

    std::string error;
    transfer->m_target = WebUrl::Parse(transfer->m_url, error);
    if (!transfer->m_target) {
        End(*transfer, error);
        return;
    }
    if (transfer->m_target->kind == WebUrl::Kind::Network && SetUpNetwork(*transfer) && m_inProgress) {
        m_startedDuringProgress = true;
    }
}

std::vector<WebRequestManager::RunningRequest> WebRequestDriver::Running() const
{
    std::vector<WebRequestManager::RunningRequest> running;
    for (const std::shared_ptr<WebTransfer>& transfer : m_active) {
        if (transfer->IsRunning()) {
            running.push_back({transfer->m_serial, transfer->m_url, transfer->m_downloadedBytes});
        }
    }
    return running;
}

void WebRequestDriver::Progress()
{
    if (m_inProgress) {
        ConsoleLog::Warning("Web requests: progress was called again from inside a handler step; ignored");
        return;
    }
    m_inProgress = true;
    m_startedDuringProgress = false;
    std::shared_ptr<WebRequestDriver> keepAlive = shared_from_this();
    PerformNetwork();

    // Handler steps may send, abort or dispose requests: walk a copy and check each state.
    const std::vector<std::shared_ptr<WebTransfer>> snapshot = m_active;
    for (const std::shared_ptr<WebTransfer>& transfer : snapshot) {
        if (!transfer->IsRunning()) {
            continue;
        }
        if (transfer->m_target && transfer->m_target->kind != WebUrl::Kind::Network &&
            transfer->CurrentState() != WebTransfer::State::Ending) {
            ReadLocal(*transfer);
        }
        NoteResponse(*transfer);
        Deliver(transfer);
        if (transfer->CurrentState() == WebTransfer::State::Ending) {
            Finish(transfer);
        }
    }
    // Requests sent by handler steps put their first bytes on the wire now, not a frame later.
    if (m_startedDuringProgress) {
        int running = 0;
        curl_multi_perform(m_multi, &running);
    }
    m_inProgress = false;
}

void WebRequestDriver::Deliver(const std::shared_ptr<WebTransfer>& transfer)
{
    // A copy keeps the handler alive through a step in which its request is disposed.
    std::shared_ptr<DownloadHandler> handler = transfer->m_handler;
    if (!transfer->m_contentLengthDelivered && transfer->m_contentLength) {
        transfer->m_contentLengthDelivered = true;
        if (handler) {
            transfer->RunHandlerStep([&] { handler->ReceiveContentLength(*transfer->m_contentLength); });
            if (!transfer->IsRunning()) {
                return;
            }
        }
    }
    if (transfer->m_pending.empty()) {
        return;
    }
    std::vector<std::uint8_t>& data = transfer->m_delivering;
    data.clear();
    data.swap(transfer->m_pending);
    std::size_t chunkSize = handler && handler->ChunkSize() > 0 ? handler->ChunkSize() : data.size();
    for (std::size_t offset = 0; offset < data.size(); offset += chunkSize) {
        std::size_t length = std::min(chunkSize, data.size() - offset);
        transfer->m_downloadedBytes += length;
        if (!handler) {
            continue;
        }
        const bool accepted = transfer->RunHandlerStep(
            [&] { return handler->ReceiveData(std::span<const std::uint8_t>(data.data() + offset, length)); });
        if (!transfer->IsRunning() || transfer->m_endError == WebRequestErrors::kAborted) {
            return;  // disposed or aborted inside the step; an abort is finished by the caller
        }
        if (!accepted) {
            End(*transfer, WebRequestErrors::kRefused);
            return;
        }
    }
}

void WebRequestDriver::End(WebTransfer& transfer, std::string error)
{
    ReleaseEasy(transfer);
    transfer.m_pending.clear();
    transfer.m_file.reset();
    transfer.m_entryBytes.reset();
    // A second end (an abort or refusal after the read was done) only replaces the reason.
    if (transfer.CurrentState() != WebTransfer::State::Ending) {
        transfer.SetState(WebTransfer::State::Ending);
    }
    transfer.m_endError = std::move(error);
}

// A network transfer whose response has begun (outside curl's callbacks: a trace line may reach
// game code through the console).
void WebRequestDriver::NoteResponse(WebTransfer& transfer)
{
    if (transfer.CurrentState() == WebTransfer::State::Sent && !transfer.m_statusLine.empty()) {
        transfer.SetState(WebTransfer::State::Receiving);
    }
}

void WebRequestDriver::Finish(const std::shared_ptr<WebTransfer>& transfer)
{
    if (transfer->CurrentState() != WebTransfer::State::Ending) {
        return;
    }
    transfer->SetState(WebTransfer::State::Ended);
    m_finishedSinceWait = true;
    transfer->m_error = transfer->m_endError;
    if (transfer->m_error.empty() && transfer->m_responseCode >= 400) {
        transfer->m_error = WebRequestErrors::Status(transfer->m_statusLine, transfer->m_responseCode);
    }
    ReleaseEasy(*transfer);
    transfer->m_file.reset();
    transfer->m_entryBytes.reset();
    Forget(*transfer);

    std::shared_ptr<DownloadHandler> handler = transfer->m_handler;
    if (handler) {
        transfer->RunHandlerStep([&] { handler->CompleteContent(); });
    }
    if (transfer->CurrentState() == WebTransfer::State::Ended && transfer->m_operation != nullptr) {
        transfer->m_operation->Complete();
    }
}

void WebRequestDriver::Abort(WebTransfer& transfer)
{
    if (!transfer.IsRunning()) {
        return;
    }
    End(transfer, WebRequestErrors::kAborted);
    // Inside a handler step the delivery loop finishes it once the step returns.
    if (!transfer.InHandlerStep()) {
        if (std::shared_ptr<WebTransfer> owned = Find(transfer)) {
            Finish(owned);
        }
    }
}

void WebRequestDriver::Dispose(WebTransfer& transfer)
{
    ReleaseEasy(transfer);
    transfer.m_pending.clear();
    transfer.m_file.reset();
    transfer.m_entryBytes.reset();
    Forget(transfer);
}

void WebRequestDriver::EndAll(const std::string& error)
{
    const std::vector<std::shared_ptr<WebTransfer>> snapshot = m_active;
    for (const std::shared_ptr<WebTransfer>& transfer : snapshot) {
        if (transfer->IsRunning()) {
            End(*transfer, error);
            Finish(transfer);
        }
    }
}

// Takes the handle out of the multi handle (outside any curl callback, so curl is never left
// holding a freed handle) and keeps it for the next request.
void WebRequestDriver::ReleaseEasy(WebTransfer& transfer)
{
    CURL* easy = transfer.DetachEasy();
    if (easy == nullptr) {
        return;
    }
    curl_multi_remove_handle(m_multi, easy);
    RecycleEasy(easy);
}

void WebRequestDriver::RecycleEasy(CURL* easy)
{
    if (m_spareEasy.size() < kMaxSpareEasyHandles) {
        curl_easy_reset(easy);
        m_spareEasy.push_back(easy);
    } else {
        curl_easy_cleanup(easy);
    }
}

void WebRequestDriver::Forget(WebTransfer& transfer)
{
    auto found = std::find_if(m_active.begin(), m_active.end(),
                              [&](const std::shared_ptr<WebTransfer>& item) { return item.get() == &transfer; });
    if (found != m_active.end()) {
        m_active.erase(found);
    }
}

std::shared_ptr<WebTransfer> WebRequestDriver::Find(const WebTransfer& transfer) const
{
    for (const std::shared_ptr<WebTransfer>& item : m_active) {
        if (item.get() == &transfer) {
            return item;
        }
    }
    return nullptr;
}

void WebRequestDriver::Wait(std::chrono::microseconds maxWait)
{
    if (m_finishedSinceWait) {
        m_finishedSinceWait = false;
        return;
    }
    for (const std::shared_ptr<WebTransfer>& transfer : m_active) {
        if (transfer->CurrentState() == WebTransfer::State::Ending || !transfer->m_pending.empty() ||
            (transfer->m_target && transfer->m_target->kind != WebUrl::Kind::Network)) {
            return;  // the next stage has work at once
        }
    }
    // While bodies stream in, a frame per arriving TLS record would spend the time on frames
    // instead of bytes: frames are spaced a little, so each one takes what arrived meanwhile.
    constexpr auto kStreamSpacing = std::chrono::microseconds(1000);
    const bool streaming = std::any_of(m_active.begin(), m_active.end(), [](const auto& transfer) {
        return transfer->IsRunning() && transfer->m_downloadedBytes > 0;
    });
    if (streaming) {
        const auto since =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - m_lastWake);
        const auto rest = std::min(kStreamSpacing - since, maxWait);
        if (rest.count() > 0) {
            std::this_thread::sleep_for(rest);
        }
    }
    auto milliseconds = static_cast<int>(std::min<std::int64_t>((maxWait.count() + 999) / 1000, 60000));
    if (maxWait.count() <= 0 || streaming) {
        milliseconds = streaming ? 1 : 0;
    }
    curl_multi_poll(m_multi, nullptr, 0, milliseconds, nullptr);
    m_lastWake = std::chrono::steady_clock::now();
}

}  // namespace Engine
