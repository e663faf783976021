#include "udlib/utility/SceneComponents.h"

#include "engine/scene/ComponentRegistry.h"
#include "udlib/utility/CLoadingScene.h"
#include "udlib/utility/MbGravity.h"
#include "udlib/utility/MbMagnetic.h"

namespace UDLib::Utility {

void SceneComponents::Register(Engine::ComponentRegistry& registry)
{
    registry.Register<CLoadingScene>("CLoadingScene").Field("m_LoadingUpdate", &CLoadingScene::m_LoadingUpdate);
    registry.Register<MbMagnetic>("MbMagnetic")
        .Field("gravity", &MbMagnetic::gravity)
        .Field("rotationSpeed", &MbMagnetic::rotationSpeed);
    registry.Register<MbGravity>("MbGravity").Field("m_mbMagnetic", &MbGravity::m_mbMagnetic);
}

namespace {

// Scene documents name these types as soon as the library is loaded (by the player or with a
// game module), so they are registered then, without a call every program would have to make.
const bool kRegistered = [] {
    SceneComponents::Register(Engine::ComponentRegistry::Instance());
    return true;
}();

}  // namespace

}  // namespace UDLib::Utility
