/*
 * Records named callbacks and replays them in the order they were added. Recording only stores
 * them; Execute invokes them and leaves the list in place, so the same buffer can run again.
 */
#include "engine/world/RenderCommandBuffer.h"

#include <exception>

#include "engine/core/ConsoleLog.h"

namespace Engine {

void RenderCommandBuffer::AddCommand(std::string name, std::function<void()> action)
{
    m_commands.push_back(Command{std::move(name), std::move(action)});
}

void RenderCommandBuffer::AddPluginEvent(PluginEventFunction function, int eventId)
{
    // Stays empty for a null function, which Execute recognises and skips, while the command still
    // counts and keeps its name.
    std::function<void()> action;
    if (function != nullptr) {
        action = [function, eventId]() { function(eventId); };
    }
    m_commands.push_back(Command{"PluginEvent " + std::to_string(eventId), std::move(action)});
}

std::vector<std::string> RenderCommandBuffer::CommandNames() const
{
    std::vector<std::string> names;
    names.reserve(m_commands.size());
    for (const Command& command : m_commands) {
        names.push_back(command.name);
    }
    return names;
}

void RenderCommandBuffer::Execute() const
{
    // Counted before any command runs, so a callback that reads ExecutionCount sees the current
    // run included. Commands recorded during the run wait for the next Execute.
    ++m_executions;
    // A command may record into this buffer; the copy keeps the walk intact.
    const std::vector<Command> commands = m_commands;
    for (const Command& command : commands) {
        if (!command.action) {
            continue;
        }
        try {
            command.action();
        } catch (const std::exception& error) {
            ConsoleLog::Error("Command \"{0}\" of buffer \"{1}\" failed: {2}", command.name, m_name, error.what());
        } catch (...) {
            ConsoleLog::Error("Command \"{0}\" of buffer \"{1}\" failed", command.name, m_name);
        }
    }
}

}  // namespace Engine
