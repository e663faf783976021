/*
 * Puts the shared engine loop, timers and console handler into a known state before each test,
 * starts one tick manager on it, and clears those globals again afterwards.
 */
#include "TickTestSupport.h"

#include <algorithm>

#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "udlib/utility/CTimer.h"

namespace UDLibTest {

void TickFixture::SetUp()
{
    Engine::PlayerLoop& loop = Engine::PlayerLoop::Instance();
    loop.Reset();
    // Time advances by the fixed delta per frame and not by the wall clock, so four frames are
    // exactly one second.
    loop.SetMode(Engine::ClockMode::Virtual);
    loop.SetVirtualDelta(kFrame);
    UDLib::Utility::CTimer::ClearAll();
    // The lambda captures this fixture, so TearDown has to clear the handler before the fixture
    // dies.
    Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(
        this, [this](const std::string& text, const std::string&, Engine::LogType) { m_log.push_back(text); }));
    m_manager = &Engine::SceneObject::Create("Ticks").AddComponent<UDLib::Utility::MbTickManager>();
    m_manager->StartTick();
    loop.RunFrame();  // the frame of StartTick delivers nothing
}

void TickFixture::TearDown()
{
    UDLib::Utility::CTimer::ClearAll();
    Engine::PlayerLoop::Instance().Reset();
    Engine::ConsoleLog::ClearHandler();
}

void TickFixture::RunFrames(int frames)
{
    Engine::PlayerLoop::Instance().RunFrames(frames);
}

bool TickFixture::Logged(const std::string& text) const
{
    return std::any_of(m_log.begin(), m_log.end(),
                       [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

}  // namespace UDLibTest
