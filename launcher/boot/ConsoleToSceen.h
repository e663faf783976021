#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/LogType.h"

// Mirrors the engine console on the screen: the last 50 lines, each cut to at most 120
// characters (code points), drawn as one label on a virtual 1200 x 800 surface scaled to the
// screen.
//
//   root.AddComponent<ConsoleToSceen>().fontSize = 20;
class ConsoleToSceen : public Engine::Cloneable<ConsoleToSceen, Engine::Behaviour> {
public:
    static constexpr std::size_t maxLines = 50;
    static constexpr std::size_t maxLineLength = 120;

    ConsoleToSceen() = default;
    // A copy starts with an empty overlay.
    ConsoleToSceen(const ConsoleToSceen& other);

    int fontSize = 15;

    // The console handler: splits at "\n", cuts long pieces, keeps the newest maxLines lines.
    void Log(const std::string& logString, const std::string& stackTrace, Engine::LogType type);

    const std::vector<std::string>& Lines() const { return _lines; }
    const std::string& LogText() const { return _logStr; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnGui() override;

private:
    std::vector<std::string> _lines;
    std::string _logStr;
    bool m_subscribed = false;
};
