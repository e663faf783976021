#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/host/HostActivity.h"
#include "engine/host/HostSdkAdapter.h"
#include "engine/host/HostSettings.h"
#include "engine/host/HostTestTool.h"

namespace Engine {

class HostBridge;

// The in-process host the player runs in: the host activity, the platform SDK adapter and the
// device test tool, registered with the host bridge under the class names of the settings. The
// settings come from the file named by PELAGO_HOST_SETTINGS; tests configure and script it.
//
//   Engine::HostSide& host = Engine::HostSide::Instance();
//   host.Configure(settings);                      // registers the classes anew, forgets calls
//   host.Activity().SetPrivacyAccepted(false);
class HostSide {
public:
    static HostSide& Instance();

    HostSide(const HostSide&) = delete;
    HostSide& operator=(const HostSide&) = delete;

    // Replaces the classes of the previous settings in the bridge with new ones.
    void Configure(const HostSettings& settings);
    // Back to the environment's settings (or the defaults).
    void Reset();
    HostSettings Settings() const;

    HostActivity& Activity() { return m_activity; }
    HostSdkAdapter& SdkAdapter() { return m_sdkAdapter; }
    HostTestTool& TestTool() { return m_testTool; }

    // Called by the bridge on its first use.
    void Install(HostBridge& bridge);

private:
    HostSide();
    void InstallLocked(HostBridge& bridge, const HostSettings& settings);

    mutable std::recursive_mutex m_mutex;
    HostSettings m_settings;
    HostSettings m_installed;  // the class names now registered
    bool m_isInstalled = false;
    HostActivity m_activity;
    HostSdkAdapter m_sdkAdapter;
    HostTestTool m_testTool;
};

}  // namespace Engine
