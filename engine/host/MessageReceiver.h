#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Engine {

// A component that can receive text messages by method name (sent by the host to a named scene
// object, see HostBridge::SendMessage). A behaviour derives from it beside Behaviour and declares
// its message methods in its constructor:
//
//   class LoginReceiver : public Engine::Cloneable<LoginReceiver, Engine::Behaviour>, public Engine::MessageReceiver {
//   public:
//       LoginReceiver() { RegisterMessage("OnLogin", &LoginReceiver::OnLogin); }
//       void OnLogin(const std::string& text);
//   };
//
// The table holds member pointers, not bound objects, so a copied (instantiated) component
// receives its own messages.
class MessageReceiver {
public:
    virtual ~MessageReceiver() = default;

    bool DeclaresMessage(std::string_view method) const;
    // Calls every entry named `method` (in registration order); false when there is none.
    bool ReceiveMessage(std::string_view method, const std::string& text);

protected:
    MessageReceiver() = default;
    MessageReceiver(const MessageReceiver&) = default;
    MessageReceiver& operator=(const MessageReceiver&) = default;

    template <typename T>
    void RegisterMessage(std::string method, void (T::*function)(const std::string&))
    {
        m_messages.emplace_back(std::move(method), [function](MessageReceiver& self, const std::string& text) {
            (static_cast<T&>(self).*function)(text);
        });
    }
    template <typename T>
    void RegisterMessage(std::string method, void (T::*function)())
    {
        m_messages.emplace_back(std::move(method), [function](MessageReceiver& self, const std::string&) {
            (static_cast<T&>(self).*function)();
        });
    }

private:
    using Entry = std::pair<std::string, std::function<void(MessageReceiver&, const std::string&)>>;
    std::vector<Entry> m_messages;
};

}  // namespace Engine
