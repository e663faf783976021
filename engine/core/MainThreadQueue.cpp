/*
 * Collects work from any thread in a locked queue and runs it on the main thread. Post appends to
 * the queue; Hook registers RunPendingStep with the player loop, whose input-events stage then
 * drains the queue through RunPending. The main thread's id is an atomic shared by the static
 * functions, so any thread may compare itself with it.
 */
#include "engine/core/MainThreadQueue.h"

#include <atomic>
#include <exception>
#include <thread>
#include <utility>

#include "cslib/utility/Delegate.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/FrameStage.h"
#include "engine/core/PlayerLoop.h"

namespace Engine {

namespace {

// The first call fixes the id to its own thread, so kBoundAtLoad makes that call during static
// initialisation.
std::atomic<std::thread::id>& MainThreadId()
{
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}

// Static initialisation of the library runs on the thread that loads it: the player's main thread.
const bool kBoundAtLoad = (MainThreadId(), true);

}  // namespace

MainThreadQueue& MainThreadQueue::Instance()
{
    // Never destroyed: a host thread may still post while the process exits.
    static MainThreadQueue* instance = new MainThreadQueue();
    return *instance;
}

bool MainThreadQueue::IsMainThread()
{
    (void)kBoundAtLoad;
    return MainThreadId().load() == std::this_thread::get_id();
}

void MainThreadQueue::BindMainThread()
{
    MainThreadId().store(std::this_thread::get_id());
}

void MainThreadQueue::Post(std::function<void()> work)
{
    if (!work) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
    }
    // The loop's handler lists have no lock, so other threads only queue their work.
    if (IsMainThread()) {
        Hook();
    }
}

std::size_t MainThreadQueue::RunPending()
{
    if (!IsMainThread()) {
        ConsoleLog::Error("MainThreadQueue::RunPending is for the main thread; the work stays queued");
        return 0;
    }
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard lock(m_mutex);
        // Swapping the whole queue out lets work run without the lock held, so an item may itself
        // call Post.
        batch.swap(m_work);
    }
    for (std::function<void()>& work : batch) {
        try {
            work();
        } catch (const std::exception& error) {
            ConsoleLog::Exception(std::string("work posted to the main thread failed: ") + error.what());
        } catch (...) {
            ConsoleLog::Exception("work posted to the main thread failed with an unknown exception");
        }
    }
    return batch.size();
}

std::size_t MainThreadQueue::PendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_work.size();
}

void MainThreadQueue::Hook()
{
    if (!IsMainThread()) {
        return;
    }
    PlayerLoop& loop = PlayerLoop::Instance();
    const CSLib::Utility::Delegate<> step(&MainThreadQueue::RunPendingStep);
    // Removing before adding keeps a single registration however often Hook is called.
    loop.RemoveStageHandler(FrameStage::InputEvents, step);
    loop.AddStageHandler(FrameStage::InputEvents, step);
}

void MainThreadQueue::RunPendingStep()
{
    Instance().RunPending();
}

}  // namespace Engine
