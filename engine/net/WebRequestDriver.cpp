#include "engine/net/WebRequestDriver.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string_view>
#include <thread>

#include "cslib/utility/CDebugOut.h"
#include "engine/core/PlayerLoop.h"
#include "engine/net/WebRequestErrors.h"
#include "engine/net/WebRequestManager.h"
#include "engine/net/WebRequestOperation.h"
#include "engine/net/WebRequestSettings.h"

using CSLib::Utility::CDebugOut;

namespace Engine {

namespace {

constexpr std::size_t kMaxSpareEasyHandles = 32;
constexpr const char* kUserAgent = "pelago-engine/0.1";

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

// Called inside curl_multi_perform: only records, never calls game code.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<WebTransfer*>(user);
    std::size_t length = size * count;
    if (!transfer->m_contentLength && !transfer->m_contentLengthDelivered) {
        curl_off_t announced = -1;
        if (curl_easy_getinfo(transfer->m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
            announced >= 0) {
            transfer->m_contentLength = static_cast<std::uint64_t>(announced);
        }
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);
    transfer->m_pending.insert(transfer->m_pending.end(), bytes, bytes + length);
    return length;
}

// Called inside curl_multi_perform once per header line, for every response (redirects and
// interim responses too): the last status line is the one of the response whose body arrives.
std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<WebTransfer*>(user);
    std::size_t length = size * count;
    std::string_view line(data, length);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    if (line.starts_with("HTTP/")) {
        transfer->m_statusLine = std::string(line);
        transfer->m_contentLength.reset();
    } else if (line.empty()) {
        long code = 0;
        if (curl_easy_getinfo(transfer->m_easy, CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) {
            transfer->m_responseCode = code;
        }
    }
    return length;
}

// Adds the extra CA beside the roots curl loaded, so the system roots stay trusted. It runs
// for each new TLS connection, inside curl_multi_perform.
CURLcode OnSslContext(CURL* /*easy*/, void* sslContext, void* user)
{
    auto* transfer = static_cast<WebTransfer*>(user);
    const std::string& path = transfer->m_extraCaFile;
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    BIO* bio = BIO_new_file(path.c_str(), "r");
    if (bio == nullptr || store == nullptr) {
        if (bio != nullptr) {
            BIO_free(bio);
        }
        ERR_clear_error();
        transfer->m_tlsSetupError = "cannot read the extra CA file " + path;
        return CURLE_SSL_CACERT_BADFILE;
    }
    int added = 0;
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store, certificate) == 1) {
            ++added;
        }
        X509_free(certificate);
    }
    BIO_free(bio);
    // Reading stops with an end-of-file error on the queue; it must not reach curl's next check.
    ERR_clear_error();
    if (added == 0) {
        transfer->m_tlsSetupError = "the extra CA file " + path + " holds no certificate";
        return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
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
        if (transfer->m_state == WebTransfer::State::Running) {
            transfer->m_state = WebTransfer::State::Done;
            transfer->m_error = WebRequestErrors::kShutDown;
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

std::shared_ptr<WebRequestDriver> WebRequestDriver::Existing() { return Slot(); }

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
    transfer->m_state = WebTransfer::State::Running;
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

bool WebRequestDriver::SetUpNetwork(WebTransfer& transfer)
{
    CURL* easy = nullptr;
    if (!m_spareEasy.empty()) {
        easy = m_spareEasy.back();
        m_spareEasy.pop_back();
    } else {
        easy = curl_easy_init();
    }
    if (easy == nullptr) {
        End(transfer, "Cannot start the request: out of memory");
        return false;
    }
    transfer.m_easy = easy;
    transfer.m_curlError[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, transfer.m_target->location.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.m_curlError);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (transfer.m_timeoutSeconds > 0) {
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(transfer.m_timeoutSeconds) * 1000L);
    }
    transfer.m_extraCaFile = WebRequestSettings::ExtraCaFile();
    if (!transfer.m_extraCaFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &transfer);
        // A cached root store would carry the extra CA into requests made after it is unset.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    }
    CURLMcode added = curl_multi_add_handle(m_multi, easy);
    if (added != CURLM_OK) {
        End(transfer, std::string("Cannot start the request: ") + curl_multi_strerror(added));
        return false;
    }
    transfer.m_inMulti = true;
    return true;
}

void WebRequestDriver::Progress()
{
    if (m_inProgress) {
        CDebugOut::LogWarning("Web requests: progress was called again from inside a handler step; ignored");
        return;
    }
    m_inProgress = true;
    m_startedDuringProgress = false;
    std::shared_ptr<WebRequestDriver> keepAlive = shared_from_this();
    PerformNetwork();

    // Handler steps may send, abort or dispose requests: walk a copy and check each state.
    const std::vector<std::shared_ptr<WebTransfer>> snapshot = m_active;
    for (const std::shared_ptr<WebTransfer>& transfer : snapshot) {
        if (transfer->m_state != WebTransfer::State::Running) {
            continue;
        }
        if (transfer->m_target && transfer->m_target->kind != WebUrl::Kind::Network && !transfer->m_ended) {
            ReadLocal(*transfer);
        }
        Deliver(transfer);
        if (transfer->m_ended) {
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

void WebRequestDriver::PerformNetwork()
{
    int running = 0;
    CURLMcode result = curl_multi_perform(m_multi, &running);
    if (result != CURLM_OK) {
        CDebugOut::LogError("Web requests: {0}", std::string(curl_multi_strerror(result)));
    }
    CollectFinished();
}

void WebRequestDriver::CollectFinished()
{
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        WebTransfer* transfer = nullptr;
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        if (transfer == nullptr) {
            continue;
        }
        CURLcode code = message->data.result;
        long responseCode = 0;
        if (curl_easy_getinfo(transfer->m_easy, CURLINFO_RESPONSE_CODE, &responseCode) == CURLE_OK &&
            responseCode != 0) {
            transfer->m_responseCode = responseCode;
        }
        if (!transfer->m_contentLength && !transfer->m_contentLengthDelivered && code == CURLE_OK) {
            curl_off_t announced = -1;
            if (curl_easy_getinfo(transfer->m_easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
                announced >= 0) {
                transfer->m_contentLength = static_cast<std::uint64_t>(announced);
            }
        }
        std::string error;
        if (code != CURLE_OK) {
            std::string detail = !transfer->m_tlsSetupError.empty() ? transfer->m_tlsSetupError
                                 : transfer->m_curlError[0] != '\0' ? std::string(transfer->m_curlError)
                                                                    : std::string(curl_easy_strerror(code));
            error = WebRequestErrors::Transport(code, detail);
        }
        // Bytes received before the end still reach the handler, then the request finishes.
        ReleaseEasy(*transfer);
        transfer->m_ended = true;
        transfer->m_endError = std::move(error);
    }
}

void WebRequestDriver::Deliver(const std::shared_ptr<WebTransfer>& transfer)
{
    // A copy keeps the handler alive through a step in which its request is disposed.
    std::shared_ptr<DownloadHandler> handler = transfer->m_handler;
    if (!transfer->m_contentLengthDelivered && transfer->m_contentLength) {
        transfer->m_contentLengthDelivered = true;
        if (handler) {
            transfer->m_inHandlerStep = true;
            handler->ReceiveContentLength(*transfer->m_contentLength);
            transfer->m_inHandlerStep = false;
            if (transfer->m_state != WebTransfer::State::Running) {
                return;
            }
        }
    }
    if (transfer->m_pending.empty()) {
        return;
    }
    std::vector<std::uint8_t> data;
    data.swap(transfer->m_pending);
    std::size_t chunkSize = handler && handler->ChunkSize() > 0 ? handler->ChunkSize() : data.size();
    for (std::size_t offset = 0; offset < data.size(); offset += chunkSize) {
        std::size_t length = std::min(chunkSize, data.size() - offset);
        transfer->m_downloadedBytes += length;
        if (!handler) {
            continue;
        }
        transfer->m_inHandlerStep = true;
        bool accepted = handler->ReceiveData(std::span<const std::uint8_t>(data.data() + offset, length));
        transfer->m_inHandlerStep = false;
        if (transfer->m_state != WebTransfer::State::Running || transfer->m_endError == WebRequestErrors::kAborted) {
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
    transfer.m_ended = true;
    transfer.m_endError = std::move(error);
}

void WebRequestDriver::Finish(const std::shared_ptr<WebTransfer>& transfer)
{
    if (transfer->m_state != WebTransfer::State::Running) {
        return;
    }
    transfer->m_state = WebTransfer::State::Done;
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
        transfer->m_inHandlerStep = true;
        handler->CompleteContent();
        transfer->m_inHandlerStep = false;
    }
    if (transfer->m_state == WebTransfer::State::Done && transfer->m_operation != nullptr) {
        transfer->m_operation->Complete();
    }
}

void WebRequestDriver::Abort(WebTransfer& transfer)
{
    if (transfer.m_state != WebTransfer::State::Running) {
        return;
    }
    End(transfer, WebRequestErrors::kAborted);
    // Inside a handler step the delivery loop finishes it once the step returns.
    if (!transfer.m_inHandlerStep) {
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
        if (transfer->m_state == WebTransfer::State::Running) {
            End(*transfer, error);
            Finish(transfer);
        }
    }
}

// Takes the handle out of the multi handle (outside any curl callback, so curl is never left
// holding a freed handle) and keeps it for the next request.
void WebRequestDriver::ReleaseEasy(WebTransfer& transfer)
{
    if (transfer.m_easy == nullptr) {
        return;
    }
    if (transfer.m_inMulti) {
        curl_multi_remove_handle(m_multi, transfer.m_easy);
        transfer.m_inMulti = false;
    }
    if (m_spareEasy.size() < kMaxSpareEasyHandles) {
        curl_easy_reset(transfer.m_easy);
        m_spareEasy.push_back(transfer.m_easy);
    } else {
        curl_easy_cleanup(transfer.m_easy);
    }
    transfer.m_easy = nullptr;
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
        if (transfer->m_ended || !transfer->m_pending.empty() ||
            (transfer->m_target && transfer->m_target->kind != WebUrl::Kind::Network)) {
            return;  // the next stage has work at once
        }
    }
    auto milliseconds = static_cast<int>(std::min<std::int64_t>((maxWait.count() + 999) / 1000, 60000));
    if (maxWait.count() <= 0) {
        milliseconds = 0;
    }
    curl_multi_poll(m_multi, nullptr, 0, milliseconds, nullptr);
}

}  // namespace Engine
