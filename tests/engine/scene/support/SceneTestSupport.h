#pragma once

#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/ComponentRegistry.h"

namespace SceneTest {

// The shared record of what test behaviours did, in order.
std::vector<std::string>& Steps();

// A behaviour with one field of every kind the document reader knows.
class Mover : public Engine::Cloneable<Mover, Engine::Behaviour> {
public:
    bool flag = false;
    int count = 0;
    float speed = 0.0f;
    std::string label;
    glm::vec3 offset{0.0f};
    glm::vec4 tint{1.0f};
    Engine::ObjectRef<Engine::SceneObject> target;
    std::vector<int> steps;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> waypoints;
    std::string sizeSeen;  // what SetSize saw of `target` when it ran

    void SetSize(float size);
    void RemapReferences(const Engine::CloneMap& map) override;

protected:
    void OnCreate() override;
};

// A component found through a component reference.
class Marker : public Engine::Cloneable<Marker> {
public:
    std::string note;
};

// A reference to a component of another object.
class Pointer : public Engine::Cloneable<Pointer, Engine::Behaviour> {
public:
    Engine::ObjectRef<Marker> marker;
};

// Registers Mover, Marker and Pointer in `registry`.
void RegisterTestTypes(Engine::ComponentRegistry& registry);

// Resets the engine (virtual clock), the loaded bundles and the built-in templates around a test.
class EngineReset {
public:
    EngineReset();
    ~EngineReset();
};

}  // namespace SceneTest
