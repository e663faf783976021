#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace Engine {

class HostClass;
class HostObject;
struct HostSettings;

// The host activity of the in-process host side: its class has the static field "currentActivity"
// holding the activity object, whose method "isPAPassed" answers whether the user accepted the
// privacy agreement. Tests change the answer with SetPrivacyAccepted.
class HostActivity {
public:
    HostActivity();

    // A new class named after the settings, with a fresh activity object.
    std::shared_ptr<HostClass> Build(const HostSettings& settings);

    // Absent: "isPAPassed" fails as a host call.
    void SetPrivacyAccepted(std::optional<bool> accepted);
    std::optional<bool> PrivacyAccepted() const;
    int PrivacyQueries() const { return m_queries.load(); }
    std::shared_ptr<HostObject> Activity() const;

private:
    mutable std::mutex m_mutex;
    std::optional<bool> m_privacyAccepted = true;
    std::shared_ptr<HostObject> m_activity;
    std::atomic<int> m_queries{0};
};

}  // namespace Engine
