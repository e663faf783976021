#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "cslib/utility/CSingleton.h"

namespace Engine {
class HostObject;
}

namespace OmnigateV4 {

// The Java side of the platform SDK: static methods of the SDK adapter class, called through
// the host bridge on an adapter object made when the singleton is created. The object exists
// only when the player runs as the Android player; elsewhere every call does nothing and the
// typed calls answer 0, false, 0.0 or "".
//
//   OmnigateCallAndroid::getInstance().Invoke("platform", "login", "");
//
// The adapter's class name is the package's build setting "sdkAdapterClass" (kDefaultAdapterClass
// when no package is current or it has no such setting). A call the host refuses throws
// Engine::HostCallError, after the bridge has written an error line; Omnigate catches it.
class OmnigateCallAndroid : public CSLib::Utility::CSingleton<OmnigateCallAndroid> {
public:
    static constexpr std::string_view kAdapterClassSetting = "sdkAdapterClass";
    static constexpr std::string_view kDefaultAdapterClass = "pelago.host.SdkAdapter";

    static OmnigateCallAndroid& getInstance() { return Instance(); }

    // The receiver method of the scene object named to the Java side.
    const std::string& methodName() const { return m_methodName; }
    // Null when there is no path to the Java side.
    const std::shared_ptr<Engine::HostObject>& curActivity() const { return m_curActivity; }

    // The adapter class name the current package asks for.
    static std::string AdapterClassName();
    // Makes the adapter object again, as creation does: after the platform, the package or the
    // host side changed (a restart of the player, tests).
    void Reset();

    void SetGameObject(std::string_view gameObjectName, std::string_view receiverMethod);
    void SetReceiveCallBack();
    void Invoke(std::string_view moduleName, std::string_view funcName, std::string_view funcParams);
    std::int32_t InvokeInt(std::string_view moduleName, std::string_view funcName, std::string_view funcParams);
    bool InvokeBool(std::string_view moduleName, std::string_view funcName, std::string_view funcParams);
    float InvokeFloat(std::string_view moduleName, std::string_view funcName, std::string_view funcParams);
    std::string InvokeString(std::string_view moduleName, std::string_view funcName, std::string_view funcParams);
    void OpenLog(bool isShow);
    void ForbidMoudle(std::string_view moduleName);

private:
    friend class CSLib::Utility::CSingleton<OmnigateCallAndroid>;
    OmnigateCallAndroid();

    std::string m_methodName = "CallBack";
    std::shared_ptr<Engine::HostObject> m_curActivity;
};

}  // namespace OmnigateV4
