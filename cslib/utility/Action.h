#pragma once

#include <string>

#include "cslib/utility/Delegate.h"

namespace CSLib::Utility {

// The signals' callback values: none to three arguments, no result, comparable (see Delegate).
template <typename... Args>
class Action : public Delegate<Args...> {
    static_assert(sizeof...(Args) <= 3, "Action takes at most three arguments");

public:
    using Delegate<Args...>::Delegate;
    Action(const Delegate<Args...>& other) : Delegate<Args...>(other) {}

    static std::string ShortTypeName()
    {
        return sizeof...(Args) == 0 ? std::string("Action") : "Action`" + std::to_string(sizeof...(Args));
    }
};

}  // namespace CSLib::Utility
