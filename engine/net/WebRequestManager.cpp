/*
 * Forwards each static call to one shared driver. Apart from Shutdown, the calls use a driver only
 * if one exists, so polling never starts the service. The local shared_ptr keeps the driver alive
 * until the call returns, even if it is shut down meanwhile.
 */
#include "engine/net/WebRequestManager.h"

#include <thread>

#include "engine/net/internal/WebRequestDriver.h"

namespace Engine {

void WebRequestManager::Progress()
{
    if (std::shared_ptr<WebRequestDriver> driver = WebRequestDriver::Existing()) {
        driver->Progress();
    }
}

void WebRequestManager::WaitForNetwork(std::chrono::microseconds maxWait)
{
    if (std::shared_ptr<WebRequestDriver> driver = WebRequestDriver::Existing()) {
        driver->Wait(maxWait);
    } else if (maxWait.count() > 0) {
        // Keeps an idle caller's loop from spinning while no driver exists.
        std::this_thread::sleep_for(maxWait);
    }
}

std::size_t WebRequestManager::ActiveCount()
{
    std::shared_ptr<WebRequestDriver> driver = WebRequestDriver::Existing();
    return driver ? driver->ActiveCount() : 0;
}

std::vector<WebRequestManager::RunningRequest> WebRequestManager::Running()
{
    std::shared_ptr<WebRequestDriver> driver = WebRequestDriver::Existing();
    return driver ? driver->Running() : std::vector<RunningRequest>();
}

void WebRequestManager::Shutdown()
{
    WebRequestDriver::ShutdownInstance();
}

}  // namespace Engine
