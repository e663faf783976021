#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/net/DownloadHandler.h"
#include "engine/net/WebRequestOperation.h"

namespace Engine {

class WebTransfer;

// One GET request. The engine moves every sent request once per frame, in the web-request stage,
// and hands the body to the request's download handler there (see DownloadHandler).
//
//   Engine::WebRequest request("https://cdn.example.com/config.json", 15);
//   co_await request.Send();
//   if (request.Error().empty()) { Parse(request.Text()); }
//
// URLs: http and https (TLS always verified, see WebRequestSettings), a URL without a scheme
// goes over HTTPS, file:///path reads a local file, jar:file:///package!/entry reads an entry
// of a zip package. Local reads also complete in a later web-request stage, never inside Send.
//
// Error() is empty on success and a text otherwise: for a transport failure, a timeout, an
// HTTP status of 400 or above ("HTTP/1.1 404 Not Found"), an abort or a refused chunk. The body
// of an error status still reaches the handler.
//
// Dispose (also run by the destructor) may be called at any time: while the request runs, from
// inside one of its handler's steps, and after WebRequestManager::Shutdown.
class WebRequest {
public:
    // The body goes to a MemoryDownloadHandler.
    explicit WebRequest(std::string url, int timeoutSeconds = 0);
    // A handler passed as std::unique_ptr is owned by the request; a shared one is shared with
    // the caller. A null handler discards the body (it is still counted).
    WebRequest(std::string url, int timeoutSeconds, std::shared_ptr<DownloadHandler> handler);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    const std::string& Url() const;
    // Whole seconds for the whole transfer; 0: no limit. Only before Send.
    int Timeout() const;
    void SetTimeout(int seconds);

    // Starts the request (once; a second call only answers the same operation).
    WebRequestOperation& Send();
    bool IsSent() const;
    bool IsDone() const;
    const std::string& Error() const;
    // The status of the last HTTP response; 0 before one arrived. Local reads answer 200, or 404
    // when the file or entry cannot be read.
    std::int64_t ResponseCode() const;
    // Body bytes handed to the handler so far.
    std::uint64_t DownloadedBytes() const;
    // 0 to 1: the handler's progress, or the share of the announced length received.
    float DownloadProgress() const;

    // Null after Dispose, or when the request was given none.
    DownloadHandler* Handler() const;
    // The body when the handler is a MemoryDownloadHandler; empty otherwise.
    std::string Text() const;
    const std::vector<std::uint8_t>& Bytes() const;

    // Ends a running request with the error "Request aborted"; its handler completes.
    void Abort();
    // Ends the request without further handler steps and lets go of the handler.
    void Dispose();
    bool IsDisposed() const;

private:
    std::shared_ptr<WebTransfer> m_transfer;
    WebRequestOperation m_operation;
};

}  // namespace Engine
