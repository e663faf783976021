#pragma once

#include <string>

#include "cslib/utility/Delegate.h"

namespace CSLib::Utility {

// The messenger's callback values: none to five arguments, no result, comparable (see Delegate).
template <typename... Args>
class Callback : public Delegate<Args...> {
    static_assert(sizeof...(Args) <= 5, "Callback takes at most five arguments");

public:
    using Delegate<Args...>::Delegate;
    Callback(const Delegate<Args...>& other) : Delegate<Args...>(other) {}

    // The short type name used in the messenger's mismatch texts: "Callback", or "Callback`N"
    // for N arguments, without the argument types.
    static std::string ShortTypeName()
    {
        return sizeof...(Args) == 0 ? std::string("Callback") : "Callback`" + std::to_string(sizeof...(Args));
    }
};

}  // namespace CSLib::Utility
