// The game module of the loader's tests: it registers one behaviour that the main scene of the
// test bundle uses, so a test sees that code from the loaded module runs in the main scene.
#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/module/ModuleContext.h"

namespace {

// Marks its object when it starts and counts its frames in the tag.
class TestGameEntry : public Engine::Cloneable<TestGameEntry, Engine::Behaviour> {
public:
    std::string greeting = "entered";  // set by the scene document

protected:
    void Start() override { Owner().SetTag(greeting); }
    void Update() override
    {
        ++m_frames;
        Owner().SetTag(greeting + ":" + std::to_string(m_frames));
    }

private:
    int m_frames = 0;
};

bool Register(Engine::ModuleContext& context)
{
    context.Components().Register<TestGameEntry>("TestGameEntry").Field("greeting", &TestGameEntry::greeting);
    return true;
}

}  // namespace

PELAGO_MODULE(Register)
