#include "engine/net/internal/WebTransfer.h"

namespace Engine {

WebTransfer::WebTransfer(std::string url, int timeoutSeconds, std::shared_ptr<DownloadHandler> handler)
    : m_url(std::move(url)), m_timeoutSeconds(timeoutSeconds), m_handler(std::move(handler))
{
}

WebTransfer::~WebTransfer()
{
    // The driver takes the handle out of its multi handle before the last owner lets go; a
    // handle still inside one here would leave the multi handle pointing at freed memory.
    if (m_easy != nullptr && !m_inMulti) {
        curl_easy_cleanup(m_easy);
    }
}

}  // namespace Engine
