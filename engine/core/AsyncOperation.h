#pragma once

#include "cslib/utility/Event.h"
#include "engine/core/LifeToken.h"

namespace Engine {

// An operation that finishes over several frames (a web request, a scene load). A resumable
// routine can wait for one with `co_await operation;` — it continues in the first routines stage
// in which IsDone() answers true (at once when it is already done).
//
//   class MyLoad : public Engine::AsyncOperation { ... MarkDone(); ... };
//   co_await myLoad;   // inside an Engine::Routine
//
// A derived class answers IsDone and Progress, and calls RaiseCompleted once when it finishes,
// which raises Completed (handlers get the operation itself).
class AsyncOperation {
public:
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    virtual ~AsyncOperation() = default;

    virtual bool IsDone() const = 0;
    // 0 to 1.
    virtual float Progress() const = 0;

    CSLib::Utility::Event<AsyncOperation&>& Completed() { return m_completed; }

    // A routine waiting on this operation observes this token, so an operation destroyed while it
    // is awaited ends the wait instead of leaving a dangling reference.
    const Engine::LifeToken& LifeToken() const { return m_lifeToken; }

protected:
    // Handlers must not destroy the operation: the handlers after them still receive it.
    void RaiseCompleted() { m_completed.Invoke(*this); }

private:
    CSLib::Utility::Event<AsyncOperation&> m_completed;
    Engine::LifeToken m_lifeToken;
};

}  // namespace Engine
