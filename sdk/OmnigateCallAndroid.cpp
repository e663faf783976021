/*
 * Carries SDK requests to static methods of a Java adapter through Engine::HostBridge. Reset
 * decides whether there is an adapter object, and every request tests m_curActivity first, so a
 * missing SDK costs nothing but a null check. Requests do not catch Engine::HostCallError but let
 * it pass to Omnigate; only the creation of the adapter handles it here.
 */
#include "sdk/OmnigateCallAndroid.h"

#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/host/HostBridge.h"
#include "engine/host/HostCallError.h"
#include "engine/host/HostObject.h"
#include "engine/storage/ApplicationPackage.h"

namespace OmnigateV4 {

namespace {

// Gives invoke and its typed variants the same argument order: module, function, parameters. Each
// view is copied into a std::string of its own for its HostValue.
Engine::HostArgs Texts3(std::string_view first, std::string_view second, std::string_view third)
{
    return {Engine::HostValue(std::string(first)), Engine::HostValue(std::string(second)),
            Engine::HostValue(std::string(third))};
}

}  // namespace

// Creation runs the same path as a later Reset, so platform and package are read when the
// singleton is first used.
OmnigateCallAndroid::OmnigateCallAndroid()
{
    Reset();
}

std::string OmnigateCallAndroid::AdapterClassName()
{
    // Holding the shared pointer keeps the package alive while its setting is read.
    const std::shared_ptr<const Engine::ApplicationPackage> package = Engine::ApplicationPackage::Current();
    if (package == nullptr) {
        return std::string(kDefaultAdapterClass);
    }
    std::string name = package->BuildSettingOr(kAdapterClassSetting, kDefaultAdapterClass);
    // A setting that is present but empty also falls back to the default, so the name passed to
    // NewObject is not empty.
    return name.empty() ? std::string(kDefaultAdapterClass) : name;
}

void OmnigateCallAndroid::Reset()
{
    // Dropped before anything else, so that leaving early on another platform or failing to create
    // the object ends with null and not with the previous adapter.
    m_curActivity.reset();
    if (Engine::Application::Platform() != Engine::PlayerPlatform::AndroidPlayer) {
        return;
    }
    const std::string className = AdapterClassName();
    try {
        // The assignment happens only if NewObject returns; when it throws, the pointer stays null
        // and later requests take their quiet path.
        m_curActivity = Engine::HostBridge::Instance().NewObject(className);
    } catch (const Engine::HostCallError& error) {
        // The bridge has written the reason; without the object the SDK is simply absent.
        Engine::ConsoleLog::Warning("platform SDK adapter {0} is not available, SDK calls do nothing: {1}", className,
                                    std::string(error.what()));
    }
}

// Omnigate::Init passes methodName() as the receiver method, "CallBack", which is the name
// OmnigateGObject registers for its message method.
void OmnigateCallAndroid::SetGameObject(std::string_view gameObjectName, std::string_view receiverMethod)
{
    if (m_curActivity) {
        Engine::HostBridge::Instance().CallStatic(
            m_curActivity, "setGameObject",
            {Engine::HostValue(std::string(gameObjectName)), Engine::HostValue(std::string(receiverMethod))});
    }
}

void OmnigateCallAndroid::SetReceiveCallBack()
{
    if (m_curActivity) {
        Engine::HostBridge::Instance().CallStatic(m_curActivity, "setReceiveCallBack");
    }
}

void OmnigateCallAndroid::Invoke(std::string_view moduleName, std::string_view funcName, std::string_view funcParams)
{
    if (m_curActivity) {
        Engine::HostBridge::Instance().CallStatic(m_curActivity, "invoke", Texts3(moduleName, funcName, funcParams));
    }
}

std::int32_t OmnigateCallAndroid::InvokeInt(std::string_view moduleName, std::string_view funcName,
                                            std::string_view funcParams)
{
    // Answered before the bridge is used, so this 0 comes without an exception or a log line,
    // unlike a refused call, which Omnigate logs.
    if (!m_curActivity) {
        return 0;
    }
    return Engine::HostBridge::Instance()
        .CallStatic(m_curActivity, "invokeInt", Texts3(moduleName, funcName, funcParams))
        .AsInt();
}

// False can mean that the adapter said no or that there is no adapter; a caller that must know the
// difference can check curActivity().
bool OmnigateCallAndroid::InvokeBool(std::string_view moduleName, std::string_view funcName,
                                     std::string_view funcParams)
{
    if (!m_curActivity) {
        return false;
    }
    return Engine::HostBridge::Instance()
        .CallStatic(m_curActivity, "invokeBool", Texts3(moduleName, funcName, funcParams))
        .AsBool();
}

float OmnigateCallAndroid::InvokeFloat(std::string_view moduleName, std::string_view funcName,
                                       std::string_view funcParams)
{
    if (!m_curActivity) {
        return 0.0F;
    }
    return Engine::HostBridge::Instance()
        .CallStatic(m_curActivity, "invokeFloat", Texts3(moduleName, funcName, funcParams))
        .AsFloat();
}

std::string OmnigateCallAndroid::InvokeString(std::string_view moduleName, std::string_view funcName,
                                              std::string_view funcParams)
{
    if (!m_curActivity) {
        return std::string();
    }
    return Engine::HostBridge::Instance()
        .CallStatic(m_curActivity, "invokeString", Texts3(moduleName, funcName, funcParams))
        .AsText();
}

void OmnigateCallAndroid::OpenLog(bool isShow)
{
    if (m_curActivity) {
        Engine::HostBridge::Instance().CallStatic(m_curActivity, "openLog", {Engine::HostValue(isShow)});
    }
}

// The Java method name carries the same spelling as this one; the string has to match the
// adapter's method, so renaming only the C++ side must leave it alone.
void OmnigateCallAndroid::ForbidMoudle(std::string_view moduleName)
{
    if (m_curActivity) {
        Engine::HostBridge::Instance().CallStatic(m_curActivity, "forbidMoudle",
                                                  {Engine::HostValue(std::string(moduleName))});
    }
}

}  // namespace OmnigateV4
