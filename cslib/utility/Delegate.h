#pragma once

#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>

namespace CSLib::Utility {

// A comparable callable without result: bound to a target and a function, and equal to another
// delegate exactly when both are. This is what lets a handler be removed again by passing an
// equal value, as the messenger, the signals and the events do.
//
//   Delegate<int> byMember(&widget, &Widget::OnCount);   // target &widget, function OnCount
//   Delegate<int> byFree(&OnCount);                       // no target, function OnCount
//   Delegate<int> byLambda(this, [this](int n) { ... }); // target this, identity the lambda's type
//
// A lambda without an explicit target has the null target; two copies of one lambda expression
// compare equal, two different lambda expressions never do.
template <typename... Args>
class Delegate {
public:
    Delegate() = default;
    Delegate(std::nullptr_t) {}

    Delegate(void (*function)(Args...))
    {
        if (function != nullptr) {
            m_invoke = function;
            m_function = std::type_index(typeid(function));
            StoreFunctionBits(function);
        }
    }

    template <typename Target, typename Member>
        requires std::is_member_function_pointer_v<Member>
    Delegate(Target* target, Member member)
    {
        if (target != nullptr && member != nullptr) {
            m_invoke = [target, member](Args... args) { (target->*member)(std::forward<Args>(args)...); };
            m_target = static_cast<const void*>(target);
            m_function = std::type_index(typeid(member));
            StoreFunctionBits(member);
        }
    }

    template <typename Target, typename Callable>
        requires(!std::is_member_function_pointer_v<Callable> && std::is_invocable_v<Callable&, Args...>)
    Delegate(const Target* target, Callable callable)
        : m_invoke(std::move(callable)), m_target(target), m_function(typeid(Callable))
    {
    }

    template <typename Callable>
        requires(!std::is_same_v<std::decay_t<Callable>, Delegate> &&
                 !std::is_pointer_v<std::decay_t<Callable>> &&
                 !std::is_same_v<std::decay_t<Callable>, std::nullptr_t> &&
                 std::is_invocable_v<Callable&, Args...>)
    Delegate(Callable callable) : m_invoke(std::move(callable)), m_function(typeid(Callable))
    {
    }

    explicit operator bool() const { return static_cast<bool>(m_invoke); }
    bool IsNull() const { return !m_invoke; }

    // Calling an absent delegate does nothing, so a handler that was never set is harmless.
    void operator()(Args... args) const
    {
        if (m_invoke) {
            m_invoke(std::forward<Args>(args)...);
        }
    }

    const void* Target() const { return m_target; }

    friend bool operator==(const Delegate& left, const Delegate& right)
    {
        if (left.IsNull() || right.IsNull()) {
            return left.IsNull() == right.IsNull();
        }
        return left.m_target == right.m_target && left.m_function == right.m_function &&
               left.m_functionBits == right.m_functionBits;
    }
    friend bool operator==(const Delegate& left, std::nullptr_t) { return left.IsNull(); }

private:
    // Function and member-function pointers are compared by their bytes; member pointers of one
    // type have a fixed size, so equal bytes mean the same function.
    struct FunctionBits {
        unsigned char bytes[2 * sizeof(void*)] = {};
        bool operator==(const FunctionBits&) const = default;
    };

    template <typename Pointer>
    void StoreFunctionBits(Pointer pointer)
    {
        static_assert(sizeof(Pointer) <= sizeof(FunctionBits::bytes));
        std::memcpy(m_functionBits.bytes, &pointer, sizeof(Pointer));
    }

    std::function<void(Args...)> m_invoke;
    const void* m_target = nullptr;
    std::type_index m_function = std::type_index(typeid(void));
    FunctionBits m_functionBits;
};

}  // namespace CSLib::Utility
