#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace Engine {

// Work handed to the main thread from any thread: the host side's messages, log messages of
// worker threads. It runs at the input-events stage of the next frame, in the order posted.
//
//   Engine::MainThreadQueue::Instance().Post([flag] { flag->Consume(); });   // from a host thread
//
// The main thread is the one that loaded the engine library, unless BindMainThread names another.
// The loop's stage handlers are dropped by PlayerLoop::Reset, so every main-thread entry of the
// console log and the host bridge calls Hook() again; RunPending() delivers by hand between frames.
class MainThreadQueue {
public:
    static MainThreadQueue& Instance();

    MainThreadQueue(const MainThreadQueue&) = delete;
    MainThreadQueue& operator=(const MainThreadQueue&) = delete;

    static bool IsMainThread();
    // The calling thread becomes the main thread.
    static void BindMainThread();

    // Any thread. A work item posted while RunPending runs waits for the next run.
    void Post(std::function<void()> work);
    // Main thread only: runs what was posted before this call; returns how many ran. A work item
    // that throws is logged as an exception and the rest still run.
    std::size_t RunPending();
    std::size_t PendingCount() const;
    // Main thread only: makes sure the loop runs RunPending at its input-events stage.
    void Hook();

private:
    MainThreadQueue() = default;
    static void RunPendingStep();

    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_work;
};

}  // namespace Engine
