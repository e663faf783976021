/*
 * Keeps one step record for the whole test process, which probes append to and the fixture base
 * clears.
 */
#include "Probe.h"

namespace EngineTest {

std::vector<std::string>& Steps()
{
    static std::vector<std::string> steps;
    return steps;
}

void Probe::Record(const std::string& step, bool frameStep)
{
    // The flag only keeps frame steps out of the record; actions set for such a step still run.
    if (!frameStep || m_recordFrameSteps) {
        Steps().push_back(m_label + "." + step);
    }
    // Copy first: an action may replace the actions of this probe.
    const auto actions = m_actions;
    for (const auto& [name, action] : actions) {
        if (name == step) {
            action(*this);
        }
    }
}

EngineTestBase::EngineTestBase()
{
    Engine::PlayerLoop::Instance().Reset();
    Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
    Steps().clear();
}

EngineTestBase::~EngineTestBase()
{
    Engine::PlayerLoop::Instance().Reset();
    Steps().clear();
}

}  // namespace EngineTest
