#pragma once

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "cslib/utility/Action.h"

namespace CSLib::Utility {

// Stands in for the typed callback of a signal without arguments, which has none.
struct NoTypedAction {
    bool operator==(const NoTypedAction&) const = default;
};

// One listener of a signal. A record made by AddListener has exactly one of action and
// typedAction set; context only serves RemoveListenerByContext and is compared by address.
template <typename... Args>
struct SignalListener {
    using TypedAction = std::conditional_t<sizeof...(Args) == 0, NoTypedAction, Action<Args...>>;

    const void* context = nullptr;
    Action<> action;
    TypedAction typedAction{};
    std::int32_t priority = 0;
};

// A signal with its own listeners, called highest priority first: CSignal<> and CSignal<T>
// up to CSignal<T1, T2, T3>.
//
//   CSignal<int> damaged;
//   damaged.AddListener(Action<int>(this, &CHud::OnDamage), this, 10);
//   damaged.Dispatch(25);
//   damaged.RemoveListenerByContext(this);
//
// Listeners of equal priority run in the order they were added (the order among them is not
// promised to callers). The signal keeps callbacks and contexts, never their targets: a target
// must outlive its registration, so an owner removes its listeners (RemoveListenerByContext)
// before it goes away. Not synchronised; use a signal from one thread.
template <typename... Args>
class CSignal {
    static_assert(sizeof...(Args) <= 3, "CSignal takes at most three arguments");

public:
    using Listener = SignalListener<Args...>;

    CSignal() = default;

    // An absent callback is ignored; the same callback may be added several times.
    void AddListener(const Action<>& callback, const void* context = nullptr, std::int32_t priority = 0)
    {
        if (callback) {
            Listener listener;
            listener.context = context;
            listener.action = callback;
            listener.priority = priority;
            Insert(std::move(listener));
        }
    }

    void AddListener(const Action<Args...>& callback, const void* context = nullptr,
                     std::int32_t priority = 0) requires(sizeof...(Args) > 0)
    {
        if (callback) {
            Listener listener;
            listener.context = context;
            listener.typedAction = callback;
            listener.priority = priority;
            Insert(std::move(listener));
        }
    }

    // Removes every record whose no-argument callback equals callback.
    void RemoveListener(const Action<>& callback)
    {
        if (callback) {
            std::erase_if(m_listeners, [&callback](const Listener& listener) { return listener.action == callback; });
        }
    }

    // Removes every record whose typed callback equals callback.
    void RemoveListener(const Action<Args...>& callback) requires(sizeof...(Args) > 0)
    {
        if (callback) {
            std::erase_if(m_listeners,
                          [&callback](const Listener& listener) { return listener.typedAction == callback; });
        }
    }

    // Removes every record of context, whatever its callbacks.
    void RemoveListenerByContext(const void* context)
    {
        if (context != nullptr) {
            std::erase_if(m_listeners, [context](const Listener& listener) { return listener.context == context; });
        }
    }

    // Calls the listeners on a copy of the list: changes made by a listener apply from the next
    // dispatch. An exception from a listener ends the dispatch and reaches the caller.
    void Dispatch(Args... args) const
    {
        const std::vector<Listener> snapshot = m_listeners;
        for (const Listener& listener : snapshot) {
            if (listener.action) {
                listener.action();
            }
            if constexpr (sizeof...(Args) > 0) {
                if (listener.typedAction) {
                    listener.typedAction(args...);
                }
            }
        }
    }

    void Clear() { m_listeners.clear(); }

    const std::vector<Listener>& Listeners() const { return m_listeners; }

private:
    void Insert(Listener listener)
    {
        m_listeners.push_back(std::move(listener));
        std::stable_sort(m_listeners.begin(), m_listeners.end(),
                         [](const Listener& a, const Listener& b) { return a.priority > b.priority; });
    }

    std::vector<Listener> m_listeners;
};

}  // namespace CSLib::Utility
