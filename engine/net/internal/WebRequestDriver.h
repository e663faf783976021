#pragma once

// Internal to engine/net: the service behind WebRequestManager and WebRequest.

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "engine/net/WebRequestManager.h"
#include "engine/net/internal/WebTransfer.h"

namespace Engine {

class ZipArchive;

class WebRequestDriver : public std::enable_shared_from_this<WebRequestDriver> {
public:
    WebRequestDriver();
    // Without callbacks: game objects may be gone when the process ends.
    ~WebRequestDriver();
    WebRequestDriver(const WebRequestDriver&) = delete;
    WebRequestDriver& operator=(const WebRequestDriver&) = delete;

    // The running service, created on first use.
    static std::shared_ptr<WebRequestDriver> Instance();
    // The running service, or null.
    static std::shared_ptr<WebRequestDriver> Existing();
    static void ShutdownInstance();

    void Start(const std::shared_ptr<WebTransfer>& transfer);
    void Abort(WebTransfer& transfer);
    void Dispose(WebTransfer& transfer);

    void Progress();
    void Wait(std::chrono::microseconds maxWait);
    std::size_t ActiveCount() const { return m_active.size(); }
    std::vector<WebRequestManager::RunningRequest> Running() const;

private:
    void Hook();
    void EndAll(const std::string& error);
    bool SetUpNetwork(WebTransfer& transfer);
    void PerformNetwork();
    // Body bytes received and not yet handed to the handlers, over all transfers.
    std::size_t PendingBytes() const;
    void CollectFinished();
    void ReadLocal(WebTransfer& transfer);
    void ReadFile(WebTransfer& transfer);
    void ReadPackageEntry(WebTransfer& transfer);
    std::shared_ptr<ZipArchive> OpenPackage(const std::string& path, std::string& error);
    void Deliver(const std::shared_ptr<WebTransfer>& transfer);
    // Steps the transfer to Ending with `error` (empty: success) and lets go of what it read with.
    void End(WebTransfer& transfer, std::string error);
    void NoteResponse(WebTransfer& transfer);
    void Finish(const std::shared_ptr<WebTransfer>& transfer);
    void ReleaseEasy(WebTransfer& transfer);
    // Keeps a handle out of any multi handle for the next request, or frees it.
    void RecycleEasy(CURL* easy);
    void Forget(WebTransfer& transfer);
    std::shared_ptr<WebTransfer> Find(const WebTransfer& transfer) const;

    CURLM* m_multi = nullptr;
    std::vector<std::shared_ptr<WebTransfer>> m_active;
    std::vector<CURL*> m_spareEasy;
    std::map<std::string, std::shared_ptr<ZipArchive>> m_packages;
    std::uint64_t m_lastSerial = 0;
    bool m_inProgress = false;
    bool m_startedDuringProgress = false;
    // A request ended since the last wait: game code reacts in the next frame, so it runs at once.
    bool m_finishedSinceWait = false;
    // When the last wait ended: frames are spaced while bodies stream in.
    std::chrono::steady_clock::time_point m_lastWake{};
};

}  // namespace Engine
