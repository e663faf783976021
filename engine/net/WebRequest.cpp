/*
 * Gives game code a handle on one web request whose state lives in a shared WebTransfer. Send
 * hands that transfer to the driver, which moves it forward in the web-request stage; the getters
 * here read what the driver has written so far. Because the driver also holds the transfer while
 * it is active, Dispose has to cut the links back to this object before it goes away.
 */
#include "engine/net/WebRequest.h"

#include <algorithm>

#include "engine/core/ConsoleLog.h"
#include "engine/net/MemoryDownloadHandler.h"
#include "engine/net/internal/WebRequestDriver.h"
#include "engine/net/internal/WebRequestErrors.h"
#include "engine/net/internal/WebTransfer.h"

namespace Engine {

bool WebRequestOperation::IsDone() const
{
    return m_request.IsDone();
}

float WebRequestOperation::Progress() const
{
    // A request that failed or was disposed also reports 1 here, while DownloadProgress keeps the
    // real share.
    return m_request.IsDone() ? 1.0f : m_request.DownloadProgress();
}

WebRequest::WebRequest(std::string url, int timeoutSeconds)
    : WebRequest(std::move(url), timeoutSeconds, std::make_shared<MemoryDownloadHandler>())
{
}

WebRequest::WebRequest(std::string url, int timeoutSeconds, std::shared_ptr<DownloadHandler> handler)
    : m_transfer(std::make_shared<WebTransfer>(std::move(url), 0, std::move(handler))), m_operation(*this)
{
    // Goes through the setter so a negative value is handled in one place: -5 is logged and stored
    // as 0.
    SetTimeout(timeoutSeconds);
}

WebRequest::~WebRequest()
{
    Dispose();
}

const std::string& WebRequest::Url() const
{
    return m_transfer->m_url;
}

int WebRequest::Timeout() const
{
    return m_transfer->m_timeoutSeconds;
}

void WebRequest::SetTimeout(int seconds)
{
    // Start copies the timeout into the curl handle during Send, so a later change would have no
    // effect on the transfer.
    if (IsSent()) {
        ConsoleLog::Warning("WebRequest: the timeout of {0} cannot change after Send; set it before",
                            m_transfer->m_url);
        return;
    }
    if (seconds < 0) {
        ConsoleLog::Warning("WebRequest: timeout {0} s is negative; using no limit", seconds);
        seconds = 0;
    }
    m_transfer->m_timeoutSeconds = seconds;
}

WebRequestOperation& WebRequest::Send()
{
    if (m_transfer->CurrentState() == WebTransfer::State::Disposed) {
        ConsoleLog::Warning("WebRequest: {0} was disposed and cannot be sent; create a new request", m_transfer->m_url);
        return m_operation;
    }
    if (IsSent()) {
        return m_operation;
    }
    // Set before Start because Finish completes the operation through this pointer. A URL that
    // cannot be parsed is not reported here: Start leaves the transfer in Ending and a later stage
    // finishes it with the error.
    m_transfer->m_operation = &m_operation;
    WebRequestDriver::Instance()->Start(m_transfer);
    return m_operation;
}

bool WebRequest::IsSent() const
{
    return m_transfer->WasSent();
}

bool WebRequest::IsDone() const
{
    const WebTransfer::State state = m_transfer->CurrentState();
    // Ending does not count as done, since Finish has yet to copy the final error and complete the
    // handler.
    return state == WebTransfer::State::Ended || state == WebTransfer::State::Disposed;
}

const std::string& WebRequest::Error() const
{
    return m_transfer->m_error;
}

std::int64_t WebRequest::ResponseCode() const
{
    return m_transfer->m_responseCode;
}

std::uint64_t WebRequest::DownloadedBytes() const
{
    return m_transfer->m_downloadedBytes;
}

float WebRequest::DownloadProgress() const
{
    if (m_transfer->CurrentState() == WebTransfer::State::Ended && m_transfer->m_error.empty()) {
        return 1.0f;
    }
    if (m_transfer->m_handler) {
        float progress = m_transfer->m_handler->GetProgress();
        // A handler progress of 0 falls through to the byte share: 300 of 1200 announced bytes
        // gives 0.25.
        if (progress > 0.0f) {
            return std::min(progress, 1.0f);
        }
    }
    if (m_transfer->m_contentLength && *m_transfer->m_contentLength > 0) {
        double share =
            static_cast<double>(m_transfer->m_downloadedBytes) / static_cast<double>(*m_transfer->m_contentLength);
        return static_cast<float>(std::clamp(share, 0.0, 1.0));
    }
    return 0.0f;
}

DownloadHandler* WebRequest::Handler() const
{
    return m_transfer->m_handler.get();
}

std::string WebRequest::Text() const
{
    auto* memory = dynamic_cast<MemoryDownloadHandler*>(m_transfer->m_handler.get());
    return memory != nullptr ? memory->Text() : std::string();
}

const std::vector<std::uint8_t>& WebRequest::Bytes() const
{
    static const std::vector<std::uint8_t> empty;
    auto* memory = dynamic_cast<MemoryDownloadHandler*>(m_transfer->m_handler.get());
    return memory != nullptr ? memory->Bytes() : empty;
}

void WebRequest::Abort()
{
    if (!m_transfer->IsRunning()) {
        return;
    }
    // The driver is held weakly, so this does nothing once it is gone. Inside a handler step the
    // abort only marks the transfer, and Progress finishes it after the step returns.
    if (std::shared_ptr<WebRequestDriver> driver = m_transfer->m_driver.lock()) {
        driver->Abort(*m_transfer);
    }
}

void WebRequest::Dispose()
{
    WebTransfer& transfer = *m_transfer;
    if (transfer.CurrentState() == WebTransfer::State::Disposed) {
        return;
    }
    // Read before the state changes, as only a request cut off while running gets the disposed
    // error.
    const bool wasRunning = transfer.IsRunning();
    transfer.SetState(WebTransfer::State::Disposed);
    // The operation is a member of this request, and the driver's snapshot may keep the transfer
    // alive longer.
    transfer.m_operation = nullptr;
    if (wasRunning && transfer.m_error.empty()) {
        transfer.m_error = WebRequestErrors::kDisposed;
    }
    if (std::shared_ptr<WebRequestDriver> driver = transfer.m_driver.lock()) {
        driver->Dispose(transfer);
    }
    // A step of this handler may be running now; the driver holds its own reference until the
    // step returns.
    transfer.m_handler.reset();
}

bool WebRequest::IsDisposed() const
{
    return m_transfer->CurrentState() == WebTransfer::State::Disposed;
}

}  // namespace Engine
