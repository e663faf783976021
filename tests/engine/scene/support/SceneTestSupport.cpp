/*
 * Lets scene tests observe how their components were loaded, and clears engine-wide state around a
 * test. RegisterTestTypes ties field names to members; Mover then leaves traces, in sizeSeen when
 * its size is set and in the shared Steps() list when it is created. EngineReset empties that list
 * at both ends of its life.
 */
#include "SceneTestSupport.h"

#include "engine/core/CloneMap.h"
#include "engine/core/PlayerLoop.h"
#include "engine/scene/AssetBundle.h"
#include "engine/scene/BuiltInTemplates.h"
#include "engine/scene/SceneLoader.h"
#include "engine/storage/ApplicationPackage.h"

namespace SceneTest {

std::vector<std::string>& Steps()
{
    static std::vector<std::string> steps;
    return steps;
}

void Mover::SetSize(float size)
{
    // Shows whether target was set before the size arrived: 2.7 with no target gives "2:none".
    sizeSeen = std::to_string(static_cast<int>(size)) + (target ? ":" + target->Name() : ":none");
}

void Mover::RemapReferences(const Engine::CloneMap& map)
{
    // Each reference field needs its own Remap call here, so a new one must be added by hand.
    map.Remap(target);
    for (auto& waypoint : waypoints) {
        map.Remap(waypoint);
    }
}

void Mover::OnCreate()
{
    Steps().push_back(Owner().Name() + ".OnCreate speed=" + std::to_string(static_cast<int>(speed)));
}

void RegisterTestTypes(Engine::ComponentRegistry& registry)
{
    registry.Register<Mover>("Mover")
        .Field("flag", &Mover::flag)
        .Field("count", &Mover::count)
        .Field("speed", &Mover::speed)
        .Field("label", &Mover::label)
        .Field("offset", &Mover::offset)
        .Field("tint", &Mover::tint)
        .Field("target", &Mover::target)
        .Field("steps", &Mover::steps)
        .Field("waypoints", &Mover::waypoints)
        .Field("size", &Mover::SetSize);
    registry.Register<Marker>("Marker").Field("note", &Marker::note);
    registry.Register<Pointer>("Pointer").Field("marker", &Pointer::marker);
}

EngineReset::EngineReset()
{
    Engine::SceneLoader::CancelAll();
    Engine::AssetBundle::UnloadAll();
    Engine::BuiltInTemplates::Clear();
    Engine::ApplicationPackage::SetCurrent(nullptr);
    Engine::PlayerLoop::Instance().Reset();
    // Chosen after Reset, so that nothing Reset does to the clock can override it.
    Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
    Steps().clear();
}

EngineReset::~EngineReset()
{
    Engine::SceneLoader::CancelAll();
    Engine::AssetBundle::UnloadAll();
    Engine::BuiltInTemplates::Clear();
    Engine::PlayerLoop::Instance().Reset();
    Engine::ApplicationPackage::SetCurrent(nullptr);
    Steps().clear();
}

}  // namespace SceneTest
