// The driver's network side: the easy handle's options and the callbacks curl calls inside
// curl_multi_perform (they only record; no game code runs there), and reading finished transfers.

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include "engine/core/ConsoleLog.h"
#include "engine/net/WebRequestSettings.h"
#include "engine/net/internal/WebRequestDriver.h"
#include "engine/net/internal/WebRequestErrors.h"

namespace Engine {

namespace {

constexpr const char* kUserAgent = "pelago-engine/0.1";

// Called inside curl_multi_perform: only records, never calls game code.
std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* transfer = static_cast<WebTransfer*>(user);
    std::size_t length = size * count;
    if (!transfer->m_contentLength && !transfer->m_contentLengthDelivered) {
        curl_off_t announced = -1;
        if (curl_easy_getinfo(transfer->Easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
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
        if (curl_easy_getinfo(transfer->Easy(), CURLINFO_RESPONSE_CODE, &code) == CURLE_OK) {
            transfer->m_responseCode = code;
        }
    }
    return length;
}

struct StoreFree {
    void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};

// The trusted roots with the extra CA: the system's roots (OpenSSL's default folder)
// and the certificates of the extra CA file. Built once per version of that file and shared by
// every connection, since reading the system's roots costs tens of milliseconds each time.
// Main thread only (inside curl_multi_perform).
X509_STORE* SharedStore(const std::string& path, std::string& error)
{
    static std::unique_ptr<X509_STORE, StoreFree> cached;
    static std::string cachedKey;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        error = "cannot read the extra CA file " + path;
        return nullptr;
    }
    const std::string key = path + "|" + std::to_string(info.st_ino) + "|" + std::to_string(info.st_size) + "|" +
                            std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    if (cached && key == cachedKey) {
        return cached.get();
    }
    std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
    BIO* bio = store ? BIO_new_file(path.c_str(), "r") : nullptr;
    if (bio == nullptr) {
        ERR_clear_error();
        error = "cannot read the extra CA file " + path;
        return nullptr;
    }
    // The system's roots through OpenSSL's hashed folder, read one certificate at a time as
    // chains need them; loading the whole bundle file would cost far more than a transfer.
    X509_LOOKUP* folder = X509_STORE_add_lookup(store.get(), X509_LOOKUP_hash_dir());
    if (folder != nullptr) {
        X509_LOOKUP_add_dir(folder, X509_get_default_cert_dir(), X509_FILETYPE_PEM);
    }
    int added = 0;
    while (X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        if (X509_STORE_add_cert(store.get(), certificate) == 1) {
            ++added;
        }
        X509_free(certificate);
    }
    BIO_free(bio);
    // Reading stops with an end-of-file error on the queue; it must not reach curl's next check.
    ERR_clear_error();
    if (added == 0) {
        error = "the extra CA file " + path + " holds no certificate";
        return nullptr;
    }
    cached = std::move(store);
    cachedKey = key;
    return cached.get();
}

// Trusts the system's roots and the extra CA on a new TLS connection (inside curl_multi_perform).
CURLcode OnSslContext(CURL* /*easy*/, void* sslContext, void* user)
{
    auto* transfer = static_cast<WebTransfer*>(user);
    std::string error;
    X509_STORE* store = SharedStore(transfer->m_extraCaFile, error);
    if (store == nullptr) {
        transfer->m_tlsSetupError = error;
        return CURLE_SSL_CACERT_BADFILE;
    }
    SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), store);
    return CURLE_OK;
}

}  // namespace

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
    transfer.m_curlError[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, transfer.m_target->location.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.m_curlError);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnBody);
    // Larger reads from the socket: fewer body callbacks and copies for large files.
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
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
        // The callback brings the roots (the shared store above); curl loads none of its own, and
        // its cached store never carries the extra CA into requests made after it is unset.
        curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    }
    CURLMcode added = curl_multi_add_handle(m_multi, easy);
    if (added != CURLM_OK) {
        RecycleEasy(easy);
        End(transfer, std::string("Cannot start the request: ") + curl_multi_strerror(added));
        return false;
    }
    transfer.AttachEasy(easy);
    transfer.SetState(WebTransfer::State::Sent);
    return true;
}

void WebRequestDriver::PerformNetwork()
{
    // One perform reads about one TLS record per transfer; while the sockets keep delivering,
    // read on for a short time so a frame moves more than a few kilobytes, within a bound on the
    // bytes held for the handlers.
    constexpr auto kBudget = std::chrono::microseconds(1500);
    constexpr std::size_t kMaxPendingBytes = std::size_t{8} << 20;
    const auto started = std::chrono::steady_clock::now();
    std::size_t pending = PendingBytes();
    for (;;) {
        int running = 0;
        CURLMcode result = curl_multi_perform(m_multi, &running);
        if (result != CURLM_OK) {
            ConsoleLog::Error("Web requests: {0}", std::string(curl_multi_strerror(result)));
            break;
        }
        const std::size_t now = PendingBytes();
        if (now == pending || now >= kMaxPendingBytes || running == 0 ||
            std::chrono::steady_clock::now() - started >= kBudget) {
            break;
        }
        pending = now;
    }
    CollectFinished();
}

std::size_t WebRequestDriver::PendingBytes() const
{
    std::size_t total = 0;
    for (const std::shared_ptr<WebTransfer>& transfer : m_active) {
        total += transfer->m_pending.size();
    }
    return total;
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
        if (curl_easy_getinfo(transfer->Easy(), CURLINFO_RESPONSE_CODE, &responseCode) == CURLE_OK &&
            responseCode != 0) {
            transfer->m_responseCode = responseCode;
        }
        if (!transfer->m_contentLength && !transfer->m_contentLengthDelivered && code == CURLE_OK) {
            curl_off_t announced = -1;
            if (curl_easy_getinfo(transfer->Easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced) == CURLE_OK &&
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
        NoteResponse(*transfer);
        transfer->SetState(WebTransfer::State::Ending);
        transfer->m_endError = std::move(error);
    }
}

}  // namespace Engine
