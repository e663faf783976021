#pragma once

#include <concepts>
#include <memory>
#include <utility>

namespace Engine {

// The life of an owner, as something that outlives it may ask: routines, callbacks and references
// hold an Observer, which reads as revoked once the owner's token is revoked or destroyed. Scene
// objects, components and asynchronous operations carry one (ObjectRef reads it); any other owner
// (a manager that runs routines on a host it does not own, a dialog's client) holds its own.
//
//   class Manager {
//       Engine::LifeToken m_life;  // revoked when the manager goes
//       void Run() { host->StartRoutine(m_life, Fetch()); }  // no step of Fetch runs after that
//       void Ask() { dialog.onRetry = Engine::Guard(m_life, CSLib::Utility::Action<>(this, &Manager::Run)); }
//   };
//
// Revoke ends a life early; Renew revokes it and starts another, for an owner whose runs end one
// after the other (what the ended run handed out stays revoked).
class LifeToken {
public:
    // A weak view of one life: copyable, keeps nothing alive. A default-made one reads as revoked.
    class Observer {
    public:
        Observer() = default;
        bool IsRevoked() const { return m_life.expired(); }

    private:
        friend class LifeToken;
        explicit Observer(std::weak_ptr<const void> life) : m_life(std::move(life)) {}

        std::weak_ptr<const void> m_life;
    };

    LifeToken() = default;
    ~LifeToken() { Revoke(); }
    LifeToken(const LifeToken&) = delete;
    LifeToken& operator=(const LifeToken&) = delete;

    bool IsRevoked() const { return !m_life; }
    Observer Observe() const { return Observer(m_life); }

    // Every observer of the current life reads as revoked from now on; nothing for a revoked token.
    void Revoke() { m_life.reset(); }
    void Renew() { m_life = std::make_shared<const int>(0); }

private:
    std::shared_ptr<const void> m_life = std::make_shared<const int>(0);
};

namespace LifeTokenDetail {

template <typename Action>
auto GuardedCall(LifeToken::Observer owner, Action action)
{
    return [owner = std::move(owner), action = std::move(action)](auto&&... args) -> void {
        if (!owner.IsRevoked()) {
            action(std::forward<decltype(args)>(args)...);
        }
    };
}

}  // namespace LifeTokenDetail

// `action`, made to do nothing once `owner` is revoked: for a callback handed to something that
// may call it after its owner is gone (a dialog button, a downloader's completion). A delegate
// (anything with Target(), as CSLib's Action and Callback) comes back as the same type with the
// same target (an empty one stays empty); any other callable as a callable taking the same
// arguments.
//
//   downloader.Start(Engine::Guard(m_life, CSLib::Utility::Action<>(this, &Manager::OnDone)), ...);
template <typename Action>
auto Guard(const LifeToken& owner, Action action)
{
    if constexpr (requires {
                      {
                          action.Target()
                          } -> std::convertible_to<const void*>;
                  }) {
        if (!action) {
            return action;
        }
        const void* target = action.Target();
        return Action(target, LifeTokenDetail::GuardedCall(owner.Observe(), std::move(action)));
    } else {
        return LifeTokenDetail::GuardedCall(owner.Observe(), std::move(action));
    }
}

}  // namespace Engine
