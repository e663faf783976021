#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "cslib/utility/Delegate.h"

namespace CSLib::Utility {

// A multicast event: handlers in the order they were added, duplicates allowed.
//
//   Event<int> progressChanged;
//   progressChanged += Delegate<int>(this, &Screen::OnProgress);
//   progressChanged(42);
//   progressChanged -= Delegate<int>(this, &Screen::OnProgress);
//
// Raising works on a copy of the list, so handlers added or removed by a handler take effect
// from the next raise. Removing takes out the most recently added equal handler.
template <typename... Args>
class Event {
public:
    using Handler = Delegate<Args...>;

    void Add(const Handler& handler)
    {
        if (handler) {
            m_handlers.push_back(handler);
        }
    }

    void Remove(const Handler& handler)
    {
        auto found = std::find(m_handlers.rbegin(), m_handlers.rend(), handler);
        if (found != m_handlers.rend()) {
            m_handlers.erase(std::next(found).base());
        }
    }

    Event& operator+=(const Handler& handler)
    {
        Add(handler);
        return *this;
    }
    Event& operator-=(const Handler& handler)
    {
        Remove(handler);
        return *this;
    }

    void Invoke(Args... args) const
    {
        const std::vector<Handler> snapshot = m_handlers;
        for (const Handler& handler : snapshot) {
            handler(args...);
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

    void Clear() { m_handlers.clear(); }
    std::size_t Count() const { return m_handlers.size(); }
    bool Empty() const { return m_handlers.empty(); }

private:
    std::vector<Handler> m_handlers;
};

}  // namespace CSLib::Utility
