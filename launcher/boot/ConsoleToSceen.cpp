/*
 * Turns console messages into a short on-screen text. While the component is enabled it listens to
 * the console's message event; each message is split and cut into lines, the oldest lines are
 * dropped, and the rest are joined into one string. The GUI pass only draws that finished string,
 * so the joining cost is paid per message and not per frame.
 */
#include "launcher/boot/ConsoleToSceen.h"

#include <algorithm>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "cslib/utility/Utf8.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/ImmediateGui.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/world/Screen.h"

using CSLib::Utility::Utf8;

// Only the font size is carried over. The copy's subscription flag starts false, so its own
// OnEnable subscribes it.
ConsoleToSceen::ConsoleToSceen(const ConsoleToSceen& other) : Cloneable(other), fontSize(other.fontSize) {}

void ConsoleToSceen::OnEnable()
{
    // The flag keeps a repeated enable from adding a second handler, which would show every
    // message twice.
    if (!m_subscribed) {
        Engine::ConsoleLog::MessageLogged() += Engine::ConsoleLog::Handler(this, &ConsoleToSceen::Log);
        m_subscribed = true;
    }
}

void ConsoleToSceen::OnDisable()
{
    if (m_subscribed) {
        Engine::ConsoleLog::MessageLogged() -= Engine::ConsoleLog::Handler(this, &ConsoleToSceen::Log);
        m_subscribed = false;
    }
}

void ConsoleToSceen::Log(const std::string& logString, const std::string& /*stackTrace*/, Engine::LogType /*type*/)
{
    // Empty pieces are kept: "a\n" gives the lines "a" and "", and an empty message gives one
    // blank line.
    std::size_t start = 0;
    while (true) {
        const std::size_t end = logString.find('\n', start);
        const std::string_view piece =
            std::string_view(logString).substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (Utf8::CountCodePoints(piece) <= maxLineLength) {
            _lines.emplace_back(piece);
        } else {
            // Cut by code points, so a line never ends inside a character.
            std::u32string codePoints = Utf8::Decode(piece);
            // A piece of 250 code points becomes lines of 120, 120 and 10.
            for (std::size_t at = 0; at < codePoints.size(); at += maxLineLength) {
                _lines.push_back(Utf8::Encode(std::u32string_view(codePoints).substr(at, maxLineLength)));
            }
        }
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
    // Trimmed once the whole message is in: with 53 lines the first 3 go.
    if (_lines.size() > maxLines) {
        _lines.erase(_lines.begin(), _lines.begin() + static_cast<std::ptrdiff_t>(_lines.size() - maxLines));
    }
    _logStr.clear();
    for (std::size_t i = 0; i < _lines.size(); ++i) {
        if (i > 0) {
            _logStr += '\n';
        }
        _logStr += _lines[i];
    }
}

void ConsoleToSceen::OnGui()
{
    // On a 2400 x 1600 screen both factors are 2, so the label starts at pixel (20, 20).
    const glm::vec3 scale(static_cast<float>(Engine::Screen::Width()) / 1200.0f,
                          static_cast<float>(Engine::Screen::Height()) / 800.0f, 1.0f);
    Engine::ImmediateGui::SetMatrix(glm::scale(glm::mat4(1.0f), scale));
    // Font sizes below 10 are drawn as 10; the field itself is unchanged.
    Engine::ImmediateGui::Label(Engine::GuiRect{10.0f, 10.0f, 800.0f, 370.0f}, _logStr,
                                Engine::GuiStyle{std::max(10, fontSize)});
}

namespace {

// Scene documents name the type as soon as the library is loaded.
const bool kRegistered = [] {
    Engine::ComponentRegistry::Instance()
        .Register<ConsoleToSceen>("ConsoleToSceen")
        .Field("fontSize", &ConsoleToSceen::fontSize);
    return true;
}();

}  // namespace
