/*
 * Builds a host class whose static field hands out an activity object, and keeps the answer that
 * object gives about the privacy agreement. The object's method reads the answer at call time, so
 * a later SetPrivacyAccepted changes what an activity fetched earlier reports. The method holds a
 * raw `this`, so the HostActivity must outlive the objects it builds.
 */
#include "engine/host/HostActivity.h"

#include "engine/host/HostCallError.h"
#include "engine/host/HostClass.h"
#include "engine/host/HostObject.h"
#include "engine/host/HostSettings.h"

namespace Engine {

HostActivity::HostActivity() = default;

std::shared_ptr<HostClass> HostActivity::Build(const HostSettings& settings)
{
    auto hostClass = std::make_shared<HostClass>(settings.activityClass);
    auto activity = std::make_shared<HostObject>(settings.activityClass);
    activity->DefineMethod("isPAPassed", [this](const HostArgs& args) {
        if (!args.empty()) {
            throw HostCallError("isPAPassed takes no arguments");
        }
        // Counted before the answer is looked up: a query that fails for want of an answer counts,
        // one refused for its arguments does not.
        ++m_queries;
        const std::optional<bool> accepted = PrivacyAccepted();
        if (!accepted) {
            throw HostCallError("the host activity cannot answer isPAPassed");
        }
        return HostValue(*accepted);
    });
    hostClass->DefineField("currentActivity", HostValue(activity));
    {
        std::lock_guard lock(m_mutex);
        m_privacyAccepted = settings.privacyAccepted;
        m_activity = activity;
    }
    m_queries = 0;
    return hostClass;
}

void HostActivity::SetPrivacyAccepted(std::optional<bool> accepted)
{
    std::lock_guard lock(m_mutex);
    m_privacyAccepted = accepted;
}

std::optional<bool> HostActivity::PrivacyAccepted() const
{
    std::lock_guard lock(m_mutex);
    return m_privacyAccepted;
}

std::shared_ptr<HostObject> HostActivity::Activity() const
{
    std::lock_guard lock(m_mutex);
    return m_activity;
}

}  // namespace Engine
