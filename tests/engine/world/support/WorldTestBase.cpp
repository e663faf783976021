/*
 * Returns the engine's global settings to fixed values both before and after each test, so that no
 * test sees what another one changed.
 */
#include "tests/engine/world/support/WorldTestBase.h"

#include "engine/core/PlayerLoop.h"
#include "engine/core/Time.h"
#include "engine/world/Layers.h"
#include "engine/world/PhysicsWorld.h"
#include "engine/world/Profiler.h"
#include "engine/world/Screen.h"

namespace WorldTest {

namespace {

void ResetAll()
{
    // The profiler is stopped before the loop it measures is reset.
    Engine::Profiler::SetRunning(false);
    Engine::Profiler::SetBinaryLogging(false);
    Engine::Profiler::SetLogPath("");
    Engine::PlayerLoop::Instance().Reset();
    Engine::Layers::ResetLayerNames();
    Engine::Screen::ResetResolution();
    Engine::PhysicsWorld::Instance().SetGravity(glm::vec3(0.0f, -9.81f, 0.0f));
}

}  // namespace

WorldTestBase::WorldTestBase()
{
    ResetAll();
    // Follows ResetAll, so that the reset cannot undo the chosen clock.
    Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
}

WorldTestBase::~WorldTestBase()
{
    ResetAll();
}

}  // namespace WorldTest
