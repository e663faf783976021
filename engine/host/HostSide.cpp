/*
 * Keeps the three host classes registered with the bridge in step with one HostSettings value.
 * Install and Configure both take the lock and go through InstallLocked, which swaps the old
 * registrations for newly built classes; Reset is Configure with the environment's settings.
 */
#include "engine/host/HostSide.h"

#include "engine/host/HostBridge.h"
#include "engine/host/HostClass.h"

namespace Engine {

HostSide& HostSide::Instance()
{
    // Never destroyed: the host's classes hold it, and host threads may call them at exit.
    static HostSide* instance = new HostSide();
    return *instance;
}

HostSide::HostSide() : m_settings(HostSettings::FromEnvironment()) {}

void HostSide::Install(HostBridge& bridge)
{
    std::lock_guard lock(m_mutex);
    InstallLocked(bridge, m_settings);
}

// The caller must hold m_mutex.
void HostSide::InstallLocked(HostBridge& bridge, const HostSettings& settings)
{
    // The old classes are removed under the names in m_installed, since the new settings may name
    // them differently.
    if (m_isInstalled) {
        bridge.UnregisterClass(m_installed.activityClass);
        bridge.UnregisterClass(m_installed.sdkAdapterClass);
        bridge.UnregisterClass(m_installed.testToolClass);
    }
    m_settings = settings;
    bridge.RegisterClass(m_activity.Build(settings));
    bridge.RegisterClass(m_sdkAdapter.Build(settings));
    bridge.RegisterClass(m_testTool.Build(settings));
    m_installed = settings;
    m_isInstalled = true;
}

void HostSide::Configure(const HostSettings& settings)
{
    // Fetched before locking, because the bridge's first use calls Install, which takes m_mutex
    // itself.
    HostBridge& bridge = HostBridge::Instance();  // installs the first time; replaced below
    std::lock_guard lock(m_mutex);
    InstallLocked(bridge, settings);
}

void HostSide::Reset()
{
    Configure(HostSettings::FromEnvironment());
}

HostSettings HostSide::Settings() const
{
    std::lock_guard lock(m_mutex);
    return m_settings;
}

}  // namespace Engine
