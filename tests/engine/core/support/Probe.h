#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/PlayerLoop.h"

namespace EngineTest {

// The shared record of lifecycle steps, as "label.Step" entries in the order they ran.
std::vector<std::string>& Steps();

// A behaviour that records each of its steps, and can act inside one of them.
//
//   Probe& probe = object.AddComponent<Probe>("a");
//   probe.m_actions["Update"] = [](Probe& self) { self.Owner().Destroy(); };
class Probe : public Engine::Cloneable<Probe, Engine::Behaviour> {
public:
    explicit Probe(std::string label = "probe", bool recordFrameSteps = true)
        : m_label(std::move(label)), m_recordFrameSteps(recordFrameSteps)
    {
    }

    std::string m_label;
    bool m_recordFrameSteps;
    int m_value = 0;
    std::vector<std::pair<std::string, std::function<void(Probe&)>>> m_actions;

    void On(std::string step, std::function<void(Probe&)> action)
    {
        m_actions.emplace_back(std::move(step), std::move(action));
    }

protected:
    void OnCreate() override { Record("OnCreate", false); }
    void OnEnable() override { Record("OnEnable", false); }
    void Start() override { Record("Start", false); }
    void Update() override { Record("Update", true); }
    void LateUpdate() override { Record("LateUpdate", true); }
    void FixedUpdate() override { Record("FixedUpdate", true); }
    void OnDisable() override { Record("OnDisable", false); }
    void OnDestroy() override { Record("OnDestroy", false); }
    void OnApplicationQuit() override { Record("OnApplicationQuit", false); }
    void OnGui() override { Record("OnGui", true); }

private:
    void Record(const std::string& step, bool frameStep);
};

// Resets the engine around each test and runs it on the virtual clock.
class EngineTestBase {
public:
    EngineTestBase();
    ~EngineTestBase();
};

}  // namespace EngineTest
