#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/net/DownloadHandler.h"

namespace Engine {

// Keeps the whole body in memory and offers it as bytes or as UTF-8 text. The default handler of
// a web request.
//
//   Engine::WebRequest request("https://cdn.example.com/config.json", 15);
//   co_await request.Send();   // then request.Text()
class MemoryDownloadHandler : public DownloadHandler {
public:
    MemoryDownloadHandler() = default;
    // Refuses a body longer than maxBytes while it arrives (the transfer then ends with the
    // refused-chunk error), so an outside document never sits whole in memory past its limit;
    // an announced length above it is refused at the first chunk.
    explicit MemoryDownloadHandler(std::size_t maxBytes) : m_maxBytes(maxBytes) {}

    void ReceiveContentLength(std::uint64_t contentLength) override;
    bool ReceiveData(std::span<const std::uint8_t> data) override;
    void CompleteContent() override { m_complete = true; }
    float GetProgress() const override;

    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    // The body as text; a leading UTF-8 byte-order mark is not part of the text.
    std::string Text() const;
    // The length the response announced; absent for a chunked body or before the headers.
    std::optional<std::uint64_t> ContentLength() const { return m_contentLength; }
    bool IsComplete() const { return m_complete; }
    // The body went past maxBytes and was refused.
    bool LimitExceeded() const { return m_limitExceeded; }

private:
    std::vector<std::uint8_t> m_bytes;
    std::optional<std::uint64_t> m_contentLength;
    bool m_complete = false;
    std::optional<std::size_t> m_maxBytes;
    bool m_limitExceeded = false;
};

}  // namespace Engine
