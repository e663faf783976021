#pragma once

// Internal to engine/net: the state of one sent web request, shared by the request, its
// operation and the driver that moves it. Not for game code; include WebRequest.h instead.

#include <curl/curl.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/DownloadHandler.h"
#include "engine/net/WebUrl.h"

namespace Engine {

class WebRequestDriver;
class WebRequestOperation;
class ZipArchive;

class WebTransfer {
public:
    enum class State { Created, Running, Done, Disposed };

    WebTransfer(std::string url, int timeoutSeconds, std::shared_ptr<DownloadHandler> handler);
    ~WebTransfer();
    WebTransfer(const WebTransfer&) = delete;
    WebTransfer& operator=(const WebTransfer&) = delete;

    // What the request reads.
    std::string m_url;
    int m_timeoutSeconds = 0;
    std::shared_ptr<DownloadHandler> m_handler;
    std::optional<WebUrl> m_target;

    State m_state = State::Created;
    std::uint64_t m_serial = 0;  // set when sent; unique within the driver
    bool m_sent = false;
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
    // Set once the transfer has ended on its side (network result, local read done, refusal).
    bool m_ended = false;
    std::string m_endError;
    // True while a handler step of this transfer runs, so that an abort from inside it is
    // finished by the delivery loop after the step returns.
    bool m_inHandlerStep = false;

    // Network transfers.
    CURL* m_easy = nullptr;
    bool m_inMulti = false;
    std::string m_statusLine;
    std::string m_extraCaFile;
    std::string m_tlsSetupError;
    char m_curlError[CURL_ERROR_SIZE] = {};

    // Local transfers: a file is read piece by piece, a package entry at once.
    std::unique_ptr<std::ifstream> m_file;
    bool m_localOpened = false;
    std::optional<std::vector<std::uint8_t>> m_entryBytes;
    std::size_t m_entryOffset = 0;
};

}  // namespace Engine
