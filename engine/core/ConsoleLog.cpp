#include "engine/core/ConsoleLog.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "engine/core/MainThreadQueue.h"
#include "engine/core/StackTrace.h"

namespace Engine {

namespace {

struct QueuedMessage {
    LogType type;
    std::string text;
    std::string stackTrace;
    bool forHandler;  // false: the default output already wrote it
};

struct ConsoleState {
    ConsoleLog::MessageEvent messageLogged;
    ConsoleLog::Handler handler;
    std::atomic<bool> hasHandler{false};
    std::mutex queueMutex;
    std::deque<QueuedMessage> queue;
    std::mutex outputMutex;  // keeps lines of several threads whole on standard error
};

ConsoleState& State()
{
    // Never destroyed: destruction steps at process exit still log.
    static ConsoleState* state = new ConsoleState();
    return *state;
}

// Set while this thread hands a message to the handler or the event.
thread_local int t_delivering = 0;

void Deliver(ConsoleState& state, LogType type, const std::string& text, const std::string& stackTrace, bool forHandler)
{
    ++t_delivering;
    try {
        if (forHandler) {
            if (state.handler) {
                state.handler(text, stackTrace, type);
            } else {
                ConsoleLog::WriteDefault(type, text, stackTrace);
            }
        }
        state.messageLogged.Invoke(text, stackTrace, type);
    } catch (const std::exception& error) {
        ConsoleLog::WriteDefault(LogType::Exception, std::string("a log subscriber failed: ") + error.what(), "");
    } catch (...) {
        ConsoleLog::WriteDefault(LogType::Exception, "a log subscriber failed with an unknown exception", "");
    }
    --t_delivering;
}

// The stack from the code that wrote the message: every frame up to the outermost frame of the
// log itself is left out (its helpers have no exported names, so they cannot be matched one by one).
std::string CallerTrace()
{
    std::string trace = StackTrace::Capture(0);
    const std::size_t last = trace.rfind("Engine::ConsoleLog::");
    if (last == std::string::npos) {
        return trace;
    }
    const std::size_t end = trace.find('\n', last);
    return end == std::string::npos ? std::string() : trace.substr(end + 1);
}

void DeliverPendingStep()
{
    ConsoleLog::DeliverPending();
}

void HookDelivery()
{
    MainThreadQueue::Instance().Hook();
}

}  // namespace

std::string_view ConsoleLog::TypeWord(LogType type)
{
    switch (type) {
    case LogType::Info:
        return "info";
    case LogType::Warning:
        return "warning";
    case LogType::Error:
        return "error";
    case LogType::Exception:
        return "exception";
    case LogType::Assert:
        return "assert";
    }
    return "log";
}

void ConsoleLog::WriteDefault(LogType type, const std::string& text, const std::string& stackTrace)
{
    ConsoleState& state = State();
    std::string line;
    line.reserve(text.size() + 16);
    line += '[';
    line += TypeWord(type);
    line += "] ";
    line += text;
    line += '\n';
    if ((type == LogType::Exception || type == LogType::Assert) && !stackTrace.empty()) {
        line += stackTrace;
    }
    std::lock_guard lock(state.outputMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void ConsoleLog::Write(LogType type, std::string_view textView)
{
    try {
        ConsoleState& state = State();
        std::string text(textView);
        std::string stackTrace = CarriesStackTrace(type) ? CallerTrace() : std::string();
        if (t_delivering > 0) {
            WriteDefault(type, text, stackTrace);
            return;
        }
        if (MainThreadQueue::IsMainThread()) {
            DeliverPending();  // keeps the order of messages queued earlier by other threads
            Deliver(state, type, text, stackTrace, true);
            return;
        }
        const bool forHandler = state.hasHandler.load();
        if (!forHandler) {
            WriteDefault(type, text, stackTrace);
        }
        {
            std::lock_guard lock(state.queueMutex);
            state.queue.push_back({type, std::move(text), std::move(stackTrace), forHandler});
        }
        MainThreadQueue::Instance().Post(&DeliverPendingStep);
    } catch (...) {
        // Logging never throws into the caller; a message that cannot even be copied is lost.
    }
}

ConsoleLog::MessageEvent& ConsoleLog::MessageLogged()
{
    HookDelivery();
    return State().messageLogged;
}

void ConsoleLog::SetHandler(const Handler& handler)
{
    HookDelivery();
    ConsoleState& state = State();
    state.handler = handler;
    state.hasHandler.store(static_cast<bool>(handler));
}

void ConsoleLog::ClearHandler()
{
    SetHandler(Handler());
}

bool ConsoleLog::HasHandler()
{
    return State().hasHandler.load();
}

std::size_t ConsoleLog::DeliverPending()
{
    if (!MainThreadQueue::IsMainThread() || t_delivering > 0) {
        return 0;
    }
    ConsoleState& state = State();
    std::deque<QueuedMessage> batch;
    {
        std::lock_guard lock(state.queueMutex);
        batch.swap(state.queue);
    }
    for (const QueuedMessage& message : batch) {
        Deliver(state, message.type, message.text, message.stackTrace, message.forHandler);
    }
    return batch.size();
}

}  // namespace Engine
