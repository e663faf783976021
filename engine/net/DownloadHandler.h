#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Engine {

// Receives the body of one web request as it arrives. The engine calls the steps on the main
// thread, in the web-request stage of a frame, never from inside the network library:
//
//   ReceiveContentLength  once, when the response announces its length (not for chunked bodies)
//   ReceiveData           per chunk, in order; answering false aborts the transfer with an error
//   CompleteContent       once, when the transfer has ended (success, failure or abort)
//
// A handler that is disposed with its request (WebRequest::Dispose) gets no further calls.
//
//   class Counter : public Engine::DownloadHandler {
//       bool ReceiveData(std::span<const std::uint8_t> data) override { m_total += data.size(); return true; }
//   };
class DownloadHandler {
public:
    // Chunks handed to ReceiveData are at most `chunkSize` bytes long; 0 hands over whatever
    // arrived in one piece. A handler that writes through a small buffer asks for its size.
    explicit DownloadHandler(std::size_t chunkSize = 0) : m_chunkSize(chunkSize) {}
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;
    virtual ~DownloadHandler() = default;

    std::size_t ChunkSize() const { return m_chunkSize; }

    virtual void ReceiveContentLength(std::uint64_t contentLength) { (void)contentLength; }
    // Never called with an empty chunk.
    virtual bool ReceiveData(std::span<const std::uint8_t> data) = 0;
    virtual void CompleteContent() {}
    // 0 to 1; the base knows nothing of the body and answers 0.
    virtual float GetProgress() const { return 0.0f; }

private:
    std::size_t m_chunkSize;
};

}  // namespace Engine
