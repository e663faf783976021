#pragma once

#include <atomic>
#include <cstdint>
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
//   Delegate<int> byLambda(this, [this](int n) { ... }); // target this, the lambda and its captures
//
// A delegate made from a callable (a lambda, a function object) is equal to another only when both
// hold the same callable type with the same state, and the same target if one was given:
// - a callable without state (a lambda capturing nothing) is identified by its type;
// - a callable whose state is plain bytes (captures of pointers, references, numbers) by its type
//   and those bytes, so [this] { ... } written once is a different callback for each object;
// - any other callable (one holding a string, a std::function, a shared_ptr) only by the value
//   made from it: copies of that delegate compare equal, a second delegate built from the same
//   callable does not. Keep the delegate to remove such a handler again.
//
//   auto a = Callback<>([this] { Tick(); });  auto b = Callback<>([this] { Tick(); });
//   // a == a copy of a; a != b (two lambda expressions); two objects' [this] lambdas differ.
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
    requires std::is_member_function_pointer_v<Member> Delegate(Target* target, Member member)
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
        : m_target(target), m_function(typeid(Callable))
    {
        StoreCallableIdentity(callable);
        m_invoke = std::move(callable);
    }

    template <typename Callable>
    requires(!std::is_same_v<std::decay_t<Callable>, Delegate> && !std::is_pointer_v<std::decay_t<Callable>> &&
             !std::is_same_v<std::decay_t<Callable>, std::nullptr_t> && std::is_invocable_v<Callable&, Args...>)
        Delegate(Callable callable)
        : m_function(typeid(Callable))
    {
        StoreCallableIdentity(callable);
        m_invoke = std::move(callable);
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
    // What tells two delegates of one function or callable type apart: the bytes of a function or
    // member-function pointer (fixed size per type, so equal bytes mean the same function), the
    // bytes of a callable whose state is plain bytes, or a serial number given to a callable of
    // any other kind when its delegate is made, which copies of that delegate share.
    struct FunctionBits {
        unsigned char bytes[4 * sizeof(void*)] = {};
        bool operator==(const FunctionBits&) const = default;
    };

    template <typename Pointer>
    void StoreFunctionBits(const Pointer& pointer)
    {
        static_assert(sizeof(Pointer) <= sizeof(FunctionBits::bytes));
        std::memcpy(m_functionBits.bytes, &pointer, sizeof(Pointer));
    }

    template <typename Callable>
    void StoreCallableIdentity(const Callable& callable)
    {
        if constexpr (std::is_empty_v<Callable>) {
            // Without state every object of the type behaves alike: the type is the identity.
        } else if constexpr (std::is_trivially_copyable_v<Callable> &&
                             sizeof(Callable) <= sizeof(FunctionBits::bytes)) {
            StoreFunctionBits(callable);
        } else {
            // Owned resources or a size beyond the buffer make bytes no proof of sameness.
            static std::atomic<std::uint64_t> s_serial{0};
            StoreFunctionBits(s_serial.fetch_add(1, std::memory_order_relaxed) + 1);
        }
    }

    std::function<void(Args...)> m_invoke;
    const void* m_target = nullptr;
    std::type_index m_function = std::type_index(typeid(void));
    FunctionBits m_functionBits;
};

}  // namespace CSLib::Utility
