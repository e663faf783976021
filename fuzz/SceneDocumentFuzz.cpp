// Scene and template documents from arbitrary bytes: they must give an error or a tree, never a
// crash, and the trees they give must be walkable and freed cleanly.
#include "engine/scene/SceneDocument.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/ComponentRegistry.h"

namespace {

// Offers the document reader a spread of field types to fill: plain numbers, text, vector and
// rotation, references to an object and to its own type, and lists, one of them nested.
class FuzzBehaviour : public Engine::Cloneable<FuzzBehaviour, Engine::Behaviour> {
public:
    int count = 0;
    float speed = 0;
    std::string label;
    glm::vec3 offset{0};
    glm::quat turn{1, 0, 0, 0};
    Engine::ObjectRef<Engine::SceneObject> target;
    Engine::ObjectRef<FuzzBehaviour> peer;
    std::vector<std::vector<Engine::ObjectRef<Engine::SceneObject>>> grid;
    std::vector<std::string> names;
    // Bound as the field "scale", it covers assignment through a setter instead of a member
    // pointer. It writes the same member as the field "speed".
    void SetScale(float value) { speed = value; }
};

Engine::ComponentRegistry& Registry()
{
    // Built on the first call and shared by all later inputs. It is never deleted, so it stays
    // valid until the process ends. A new member of FuzzBehaviour is reachable from documents only
    // once it is bound by name here.
    static Engine::ComponentRegistry* registry = [] {
        auto* made = new Engine::ComponentRegistry();
        made->RegisterEngineTypes();
        made->Register<FuzzBehaviour>("B")
            .Field("count", &FuzzBehaviour::count)
            .Field("speed", &FuzzBehaviour::speed)
            .Field("label", &FuzzBehaviour::label)
            .Field("offset", &FuzzBehaviour::offset)
            .Field("turn", &FuzzBehaviour::turn)
            .Field("target", &FuzzBehaviour::target)
            .Field("peer", &FuzzBehaviour::peer)
            .Field("grid", &FuzzBehaviour::grid)
            .Field("names", &FuzzBehaviour::names)
            .Field("scale", &FuzzBehaviour::SetScale);
        return made;
    }();
    return *registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Engine::DocumentContext context;
    context.registry = &Registry();
    // These bounds keep one input from spending the run's time and memory on a huge tree or list.
    context.limits.maxObjects = 2000;
    context.limits.maxListLength = 2000;
    // The same text is read in both forms, as either reader may meet it. Each document lives for
    // one pass, so its tree is destroyed before the next read and freeing is exercised too.
    for (bool isTemplate : {false, true}) {
        Engine::SceneDocument document = isTemplate ? Engine::SceneDocument::ReadTemplate(text, context)
                                                    : Engine::SceneDocument::ReadScene(text, context);
        // The two-step path makes the search go down through children and grandchildren; whether
        // it finds anything does not matter.
        for (const auto& root : document.Roots()) {
            (void)root->FindChild("a/b");
        }
    }
    return 0;
}
