#include "engine/net/MemoryDownloadHandler.h"

#include <algorithm>

namespace Engine {

namespace {

// An announced length is only a hint from the other side: reserving more than this up front
// would let one header claim gigabytes of memory.
constexpr std::uint64_t kMaxReserve = 16ull * 1024 * 1024;

}  // namespace

void MemoryDownloadHandler::ReceiveContentLength(std::uint64_t contentLength)
{
    m_contentLength = contentLength;
    if (m_maxBytes && contentLength > *m_maxBytes) {
        return;  // refused at the first chunk; nothing reserved for it
    }
    m_bytes.reserve(static_cast<std::size_t>(std::min(contentLength, kMaxReserve)));
}

bool MemoryDownloadHandler::ReceiveData(std::span<const std::uint8_t> data)
{
    if (m_maxBytes &&
        ((m_contentLength && *m_contentLength > *m_maxBytes) || data.size() > *m_maxBytes - m_bytes.size())) {
        m_limitExceeded = true;
        return false;
    }
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
    return true;
}

float MemoryDownloadHandler::GetProgress() const
{
    if (m_complete) {
        return 1.0f;
    }
    if (!m_contentLength || *m_contentLength == 0) {
        return 0.0f;
    }
    double fraction = static_cast<double>(m_bytes.size()) / static_cast<double>(*m_contentLength);
    return static_cast<float>(std::clamp(fraction, 0.0, 1.0));
}

std::string MemoryDownloadHandler::Text() const
{
    std::size_t start = 0;
    if (m_bytes.size() >= 3 && m_bytes[0] == 0xEF && m_bytes[1] == 0xBB && m_bytes[2] == 0xBF) {
        start = 3;
    }
    return std::string(m_bytes.begin() + static_cast<std::ptrdiff_t>(start), m_bytes.end());
}

}  // namespace Engine
