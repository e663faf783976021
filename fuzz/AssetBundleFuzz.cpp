// Asset bundle bytes come from outside: loading them must fail cleanly or give a bundle whose
// scenes and assets all load (or fail) without a crash. The input is an entry list packed into a real
// archive, or raw archive bytes (see FuzzArchive.h).
#include "engine/scene/AssetBundle.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/scene/SceneDocument.h"
#include "fuzz/support/FuzzArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::shared_ptr<Engine::AssetBundle> bundle =
        Engine::AssetBundle::LoadFromMemory(FuzzSupport::ArchiveBytes(data, size));
    if (!bundle) {
        return 0;
    }
    for (const std::string& path : bundle->ScenePaths()) {
        if (std::optional<std::string> text = bundle->ReadSceneText(path)) {
            (void)Engine::SceneDocument::ReadScene(*text, bundle->MakeContext(path));
        }
    }
    for (const std::string& name : bundle->AssetNames()) {
        (void)bundle->LoadAsset(name);
    }
    bundle->Unload();
    return 0;
}
