// A hot-update module for the loader's tests. Built in several variants (see CMakeLists.txt): the
// well-formed one registers one behaviour type; the others lack an entry point, are built for
// another module interface, or refuse their registration.
#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/module/ModuleContext.h"

namespace {

// Leaves a mark on its object at Start and counts its frames in the tag, so a test sees that code
// of the module ran.
class ModuleSpinner : public Engine::Cloneable<ModuleSpinner, Engine::Behaviour> {
public:
    int step = 1;  // set by documents

protected:
    void Start() override { Owner().SetTag("spinning"); }
    void Update() override
    {
        m_turns += step;
        Owner().SetTag("spinning:" + std::to_string(m_turns));
    }

private:
    int m_turns = 0;
};

[[maybe_unused]] bool Register(Engine::ModuleContext& context)
{
#ifdef TEST_MODULE_REFUSES
    (void)context;
    return false;
#else
    context.Components().Register<ModuleSpinner>("ModuleSpinner").Field("step", &ModuleSpinner::step);
    return true;
#endif
}

}  // namespace

#if defined(TEST_MODULE_OTHER_ABI)
extern "C" __attribute__((visibility("default"))) std::uint32_t pelago_module_abi_version()
{
    return Engine::kModuleAbiVersion + 1;
}
extern "C" __attribute__((visibility("default"))) bool pelago_module_register(Engine::ModuleContext* context)
{
    return Register(*context);
}
#elif defined(TEST_MODULE_NO_ENTRY)
extern "C" __attribute__((visibility("default"))) std::uint32_t pelago_module_abi_version()
{
    return Engine::kModuleAbiVersion;
}
#else
PELAGO_MODULE(Register)
#endif
