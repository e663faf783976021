#include "tools/content/ToolLog.h"

#include <iostream>
#include <memory>
#include <span>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/Format.h"
#include "engine/core/ConsoleLog.h"

namespace PelagoContent {

namespace {

class StderrOut : public CSLib::Utility::CDebugOut {
public:
    StderrOut() { SetWriteFile(false); }

    void DisplayMsg(bool, LEVEL level, const std::string&, const CSLib::Utility::Value& strFormat,
                    const std::vector<CSLib::Utility::Value>& aArgs) override
    {
        if (level < LEVEL::WARNING) {
            return;
        }
        const std::string text =
            aArgs.empty() ? strFormat.ToString()
                          : CSLib::Utility::Format(strFormat.ToString(), std::span<const CSLib::Utility::Value>(aArgs));
        std::cerr << (level == LEVEL::WARNING ? "warning: " : "error: ") << text << "\n";
    }
};

// Engine console lines: its errors reach the user as the failing step's reason, and its info
// lines are the engine's own chatter; only warnings are shown.
void OnEngineMessage(const std::string& text, const std::string&, Engine::LogType type)
{
    if (type == Engine::LogType::Warning) {
        std::cerr << "warning: " << text << "\n";
    }
}

}  // namespace

void InstallToolLog()
{
    Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(&OnEngineMessage));
    CSLib::Utility::CDebugOut::SetDefault(std::make_shared<StderrOut>());
}

}  // namespace PelagoContent
