#pragma once

#include <thread>

namespace CSLib::Utility {

// Waits for a worker to end. A worker asked to stop from its own callback cannot wait for itself:
// it is detached instead and ends when that callback returns, having seen its stop flag.
inline void JoinOrDetachSelf(std::thread& worker)
{
    if (!worker.joinable()) {
        return;
    }
    if (worker.get_id() == std::this_thread::get_id()) {
        worker.detach();
    } else {
        worker.join();
    }
}

}  // namespace CSLib::Utility
