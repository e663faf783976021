#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>
#include <vector>

#include "cslib/utility/Callback.h"

namespace CSLib::Utility {

// One process-wide table from event type to the listeners of that event. All listeners of one
// event share one callback type (arity and argument types); adding, removing or broadcasting with
// another type raises ListenerException or BroadcastException.
//
//   CMessenger::AddListener<int>("score", [](int points) { ... });
//   CMessenger::Broadcast("score", 10);                     // argument types as deduced: int
//   CMessenger::Broadcast("name", "Ann");                   // text literals and views: std::string
//   CMessenger::Broadcast<const char*>("name", "Ann");      // or named explicitly
//
// Keep the Callback value to remove a listener again: equal callbacks (same target and function)
// are the same listener. The messenger stores callbacks, not their targets: a target must outlive
// its registration. Not synchronised; use it from one thread.
class CMessenger {
    template <typename T>
    struct IsCallback : std::false_type {
    };
    template <typename... Args>
    struct IsCallback<Callback<Args...>> : std::true_type {
    };

    // A text literal or a view of text is broadcast as the std::string its listeners take.
    template <typename Passed>
    static constexpr bool IsTextArgument =
        std::is_same_v<std::remove_cvref_t<Passed>, std::string_view> ||
        (std::is_array_v<std::remove_cvref_t<Passed>> &&
         std::is_same_v<std::remove_cv_t<std::remove_extent_t<std::remove_cvref_t<Passed>>>, char>);
    template <typename Passed>
    using BroadcastType = std::conditional_t<IsTextArgument<Passed>, std::string, std::decay_t<Passed>>;

    template <typename Passed>
    static decltype(auto) AsBroadcastArgument(Passed& argument)
    {
        if constexpr (IsTextArgument<Passed>) {
            return std::string(argument);
        } else {
            return (argument);
        }
    }

public:
    class ListenerException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    class BroadcastException : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // The registrations of one event, all of one callback type, in registration order. The table
    // holds a null pointer for an event whose entry is empty.
    class ListenerList {
    public:
        virtual ~ListenerList() = default;
        virtual std::type_index Type() const = 0;
        virtual std::string ShortTypeName() const = 0;
        // A readable full name of the callback type, as PrintEventTable shows it.
        virtual std::string FullTypeName() const = 0;
        virtual bool Empty() const = 0;
    };

    template <typename... Args>
    class TypedListenerList : public ListenerList {
    public:
        std::type_index Type() const override { return typeid(Callback<Args...>); }
        std::string ShortTypeName() const override { return Callback<Args...>::ShortTypeName(); }
        std::string FullTypeName() const override { return ReadableTypeName(typeid(Callback<Args...>)); }
        bool Empty() const override { return m_listeners.empty(); }

        std::vector<Callback<Args...>> m_listeners;
    };

    using EventTable = std::map<std::string, std::shared_ptr<ListenerList>>;

    CMessenger() = delete;

    // The process-wide state, created empty on first use.
    static EventTable& eventTable();
    static std::vector<std::string>& permanentMessages();

    template <typename... Args>
    static void AddListener(const std::string& eventType, const Callback<Args...>& handler)
    {
        OnListenerAdding(eventType, handler);
        std::shared_ptr<ListenerList>& entry = eventTable()[eventType];
        if (entry == nullptr || entry->Empty()) {
            entry = std::make_shared<TypedListenerList<Args...>>();
        }
        static_cast<TypedListenerList<Args...>&>(*entry).m_listeners.push_back(handler);
    }

    // AddListener<int>("score", lambda): the argument types named, the callable converted.
    template <typename... Args, typename Callable>
    requires(!IsCallback<std::decay_t<Callable>>::value &&
             std::is_constructible_v<Callback<Args...>, Callable>) static void AddListener(const std::string& eventType,
                                                                                           Callable&& handler)
    {
        AddListener(eventType, Callback<Args...>(std::forward<Callable>(handler)));
    }

    // Removes the most recent registration equal to handler; an unknown handler of the right type
    // changes nothing. The event is dropped when its last listener goes.
    template <typename... Args>
    static void RemoveListener(const std::string& eventType, const Callback<Args...>& handler)
    {
        OnListenerRemoving(eventType, handler);
        auto& listeners = static_cast<TypedListenerList<Args...>&>(*eventTable()[eventType]).m_listeners;
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
            if (*it == handler) {
                listeners.erase(std::next(it).base());
                break;
            }
        }
        OnListenerRemoved(eventType);
    }

    template <typename... Args, typename Callable>
    requires(
        !IsCallback<std::decay_t<Callable>>::value &&
        std::is_constructible_v<Callback<Args...>, Callable>) static void RemoveListener(const std::string& eventType,
                                                                                         Callable&& handler)
    {
        RemoveListener(eventType, Callback<Args...>(std::forward<Callable>(handler)));
    }

    // Calls every listener of eventType with the arguments, on the list as it was at the start.
    // The listeners' type must be Callback<Args...>: Args as named, or else the decayed types of
    // the arguments passed, with text literals and std::string_view read as std::string.
    template <typename... Args, typename... Passed>
    static void Broadcast(const std::string& eventType, Passed&&... args)
    {
        if constexpr (sizeof...(Args) == 0 && sizeof...(Passed) > 0) {
            BroadcastAs<BroadcastType<Passed>...>(eventType, AsBroadcastArgument(args)...);
        } else {
            static_assert(sizeof...(Args) == sizeof...(Passed), "Broadcast takes one argument per named type");
            BroadcastAs<Args...>(eventType, args...);
        }
    }

    static void MarkAsPermanent(const std::string& eventType);
    // Removes every event that is not marked permanent.
    static void Cleanup();
    static void PrintEventTable();

    // The check before an addition; creates an empty entry for a new event.
    template <typename... Args>
    static void OnListenerAdding(const std::string& eventType, const Callback<Args...>& listenerBeingAdded)
    {
        (void)listenerBeingAdded;
        std::shared_ptr<ListenerList>& entry = eventTable()[eventType];
        if (entry != nullptr && !entry->Empty() && entry->Type() != typeid(Callback<Args...>)) {
            throw ListenerException("Attempting to add listener with inconsistent signature for event type " +
                                    eventType + ". Current listeners have type " + entry->ShortTypeName() +
                                    " and listener being added has type " + Callback<Args...>::ShortTypeName());
        }
    }

    // The check before a removal.
    template <typename... Args>
    static void OnListenerRemoving(const std::string& eventType, const Callback<Args...>& listenerBeingRemoved)
    {
        (void)listenerBeingRemoved;
        auto found = eventTable().find(eventType);
        if (found == eventTable().end()) {
            throw ListenerException("Attempting to remove listener for type \"" + eventType +
                                    "\" but Messenger doesn't know about this event type.");
        }
        const std::shared_ptr<ListenerList>& entry = found->second;
        if (entry == nullptr || entry->Empty()) {
            throw ListenerException("Attempting to remove listener with for event type \"" + eventType +
                                    "\" but current listener is null.");
        }
        if (entry->Type() != typeid(Callback<Args...>)) {
            throw ListenerException("Attempting to remove listener with inconsistent signature for event type " +
                                    eventType + ". Current listeners have type " + entry->ShortTypeName() +
                                    " and listener being removed has type " + Callback<Args...>::ShortTypeName());
        }
    }

    // Drops eventType from the table when its entry is empty.
    static void OnListenerRemoved(const std::string& eventType);
    // Called at the start of every broadcast; does nothing.
    static void OnBroadcasting(const std::string& eventType);
    static BroadcastException CreateBroadcastSignatureException(const std::string& eventType);

private:
    template <typename... Args, typename... Passed>
    static void BroadcastAs(const std::string& eventType, Passed&&... args)
    {
        OnBroadcasting(eventType);
        auto found = eventTable().find(eventType);
        if (found == eventTable().end()) {
            return;
        }
        const std::shared_ptr<ListenerList>& entry = found->second;
        if (entry == nullptr || entry->Empty() || entry->Type() != typeid(Callback<Args...>)) {
            throw CreateBroadcastSignatureException(eventType);
        }
        const std::vector<Callback<Args...>> snapshot = static_cast<TypedListenerList<Args...>&>(*entry).m_listeners;
        for (const Callback<Args...>& listener : snapshot) {
            listener(args...);
        }
    }

    static std::string ReadableTypeName(const std::type_info& type);
};

}  // namespace CSLib::Utility
