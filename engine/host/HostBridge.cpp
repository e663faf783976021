/*
 * Routes calls from the game to registered host classes and objects, and carries text messages
 * from the host back to scene objects. A call by class name looks the class up under the lock,
 * releases it, and runs inside Logged, which writes the error line and rethrows. Messages go the
 * other way: SendMessage queues them, and DeliverMessage hands the text to the receivers on the
 * main thread.
 */
#include "engine/host/HostBridge.h"

#include <exception>

#include "engine/core/ConsoleLog.h"
#include "engine/core/MainThreadQueue.h"
#include "engine/core/SceneObject.h"
#include "engine/host/CredentialMask.h"
#include "engine/host/HostCallError.h"
#include "engine/host/HostClass.h"
#include "engine/host/HostObject.h"
#include "engine/host/HostSide.h"
#include "engine/host/MessageReceiver.h"

namespace Engine {

namespace {

// Logs the failure of a host call before it travels on to the caller.
template <typename Call>
auto Logged(std::string_view what, Call&& call)
{
    // Only HostCallError is handled: HostClass and HostObject have already turned other std
    // exceptions thrown by host methods into it. The bare rethrow keeps the original error for the
    // caller.
    try {
        return call();
    } catch (const HostCallError& error) {
        ConsoleLog::Error("host call {0}: {1}", std::string(what), std::string(error.what()));
        throw;
    }
}

std::string Member(std::string_view className, std::string_view member)
{
    return std::string(className) + "." + std::string(member);
}

}  // namespace

// Install must work through the reference it is given. Calling Instance() from inside it would
// re-enter the initialization of `installed`, which is undefined behaviour.
HostBridge& HostBridge::Instance()
{
    // Never destroyed: host threads may still call while the process exits.
    static HostBridge* instance = new HostBridge();
    // The in-process host side registers its classes once, on the bridge's first use.
    static const bool installed = (HostSide::Instance().Install(*instance), true);
    (void)installed;
    return *instance;
}

void HostBridge::RegisterClass(std::shared_ptr<HostClass> hostClass)
{
    if (!hostClass) {
        ConsoleLog::Warning("HostBridge::RegisterClass: no class given; nothing registered");
        return;
    }
    std::lock_guard lock(m_mutex);
    // std::move is only a cast here; the pointer is emptied inside the assignment, after Name()
    // has been read for the key.
    m_classes[hostClass->Name()] = std::move(hostClass);
}

void HostBridge::UnregisterClass(std::string_view name)
{
    std::lock_guard lock(m_mutex);
    if (auto found = m_classes.find(name); found != m_classes.end()) {
        m_classes.erase(found);
    }
}

std::shared_ptr<HostClass> HostBridge::FindClass(std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    auto found = m_classes.find(name);
    // The caller gets its own shared_ptr, so a class that is unregistered or replaced during a
    // call stays alive until that call ends.
    return found == m_classes.end() ? nullptr : found->second;
}

std::shared_ptr<HostClass> HostBridge::RequireClass(std::string_view name, std::string_view member) const
{
    std::shared_ptr<HostClass> hostClass = FindClass(name);
    if (!hostClass) {
        throw HostCallError("no host class " + std::string(name) + " (for " + std::string(member) + ")");
    }
    return hostClass;
}

HostValue HostBridge::CallStatic(std::string_view className, std::string_view method, const HostArgs& args)
{
    MainThreadQueue::Instance().Hook();
    return Logged(Member(className, method), [&] { return RequireClass(className, method)->CallStatic(method, args); });
}

HostValue HostBridge::CallStatic(const std::shared_ptr<HostObject>& object, std::string_view method,
                                 const HostArgs& args)
{
    if (!object) {
        // Thrown inside Logged so that a null object leaves an error line like other failed calls.
        // The lambda has no return statement, so without the stated return type it would deduce
        // void.
        return Logged(method, [&]() -> HostValue {
            throw HostCallError("static method " + std::string(method) + " called through no object");
        });
    }
    // The class is looked up again by name, so whichever class is registered under that name now
    // answers.
    return CallStatic(object->ClassName(), method, args);
}

HostValue HostBridge::GetStatic(std::string_view className, std::string_view field)
{
    return Logged(Member(className, field), [&] { return RequireClass(className, field)->GetField(field); });
}

void HostBridge::SetStatic(std::string_view className, std::string_view field, HostValue value)
{
    Logged(Member(className, field), [&] {
        RequireClass(className, field)->SetField(field, std::move(value));
        return 0;
    });
}

std::shared_ptr<HostObject> HostBridge::NewObject(std::string_view className, const HostArgs& args)
{
    // "<new>" stands in for a member name in the error texts, as in "no host class X (for <new>)".
    return Logged(Member(className, "<new>"), [&] { return RequireClass(className, "<new>")->New(args); });
}

HostValue HostBridge::Call(const std::shared_ptr<HostObject>& object, std::string_view method, const HostArgs& args)
{
    MainThreadQueue::Instance().Hook();
    if (!object) {
        return Logged(method, [&]() -> HostValue {
            throw HostCallError("method " + std::string(method) + " called on no object");
        });
    }
    // No class lookup here: the object carries its own methods, so it answers even when its class
    // is not registered.
    return Logged(Member(object->ClassName(), method), [&] { return object->Call(method, args); });
}

void HostBridge::SendMessage(std::string objectName, std::string methodName, std::string text)
{
    // The closure owns the three strings until delivery. The scene object is looked up only then,
    // so what counts is the scene at delivery, not at sending.
    MainThreadQueue::Instance().Post(
        [objectName = std::move(objectName), methodName = std::move(methodName), text = std::move(text)] {
            HostBridge::Instance().DeliverMessage(objectName, methodName, text);
        });
}

bool HostBridge::DeliverMessage(const std::string& objectName, const std::string& methodName, const std::string& text)
{
    SceneObject* object = SceneObject::Find(objectName);
    if (object == nullptr) {
        ConsoleLog::Error("SendMessage {0}.{1}: no active scene object is named \"{0}\"; the message {2} was dropped",
                          objectName, methodName, CredentialMask::Mask(text));
        return false;
    }
    bool received = false;
    for (Component* component : object->Components()) {
        auto* receiver = dynamic_cast<MessageReceiver*>(component);
        // Checked as each component's turn comes, so one that an earlier receiver destroyed during
        // this message is skipped.
        if (receiver == nullptr || component->IsDestroyed() || !receiver->DeclaresMessage(methodName)) {
            continue;
        }
        // Set before the call, so a receiver that throws still counts as having received the
        // message: the result is true and no "dropped" line is written.
        received = true;
        try {
            receiver->ReceiveMessage(methodName, text);
        } catch (const std::exception& error) {
            ConsoleLog::Exception("SendMessage {0}.{1} failed: {2}", objectName, methodName, std::string(error.what()));
        } catch (...) {
            ConsoleLog::Exception("SendMessage {0}.{1} failed with an unknown exception", objectName, methodName);
        }
    }
    if (!received) {
        ConsoleLog::Error("SendMessage {0}.{1}: no behaviour of \"{0}\" declares {1}; the message {2} was dropped",
                          objectName, methodName, CredentialMask::Mask(text));
    }
    return received;
}

}  // namespace Engine
