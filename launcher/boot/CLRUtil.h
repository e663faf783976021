#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "cslib/utility/DateTime.h"
#include "engine/core/Behaviour.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/storage/Sprite.h"
#include "engine/world/Bounds.h"

namespace Engine {
class AudioSource;
class Camera;
class Material;
class Renderer;
}  // namespace Engine

// Static helpers of the launcher, offered to the game code too: platform and network state,
// scene-object search and cloning, layers, audio pausing, small file and time conversions.
// Absent inputs (null pointers) give absent or empty answers, never a crash.
//
//   Engine::SceneObject* panel = CLRUtil::Clone(CLRUtil::LoadTemplate("ui/Panel"));   // named "Panel"
//   std::uint32_t groundOnly = CLRUtil::NameToMask("Ground");
class CLRUtil {
public:
    CLRUtil() = delete;

    // Platform.
    static int GetPlatform() { return 1; }
    static bool IsMobilePlatform() { return true; }
    static bool IsNotSupportedDevicesInARM64() { return false; }
    static bool IsWifi();
    static bool IsNetworkClosed();
    static void CancelGame();
    // The path roots C and P (see CLRPlatformPaths).
    static std::string AppContentPath();
    static std::string DataPath();
    // Creates everything before the last "/" (or "\") of path; false when that fails.
    static bool CreateDirIfNotExsist(const std::string& path);
    // Creates or truncates the file and writes the text as UTF-8 without a byte-order mark; false
    // (with an error line) when the file cannot be written.
    static bool GenerateJsonFile(const std::string& jsonString, const std::string& outputPath);
    // The text of the built-in text resource of that name; absent when there is none.
    static std::optional<std::string> LoadString(std::string_view name);

    // Scene objects.
    static Engine::SceneObject* Clone(const Engine::SceneObject* templateObject);
    static const Engine::SceneObject* LoadTemplate(std::string_view fullName);
    // A new copy of the template fullName: "FixedUI/UIRoot" from the fixed-UI bundle
    // (LoadDll::LoadFixedUI("UIRoot.prefab")), every other name a built-in template. Null, with
    // the error "fullName is invalid !!" for an empty name, when there is no such template.
    static Engine::SceneObject* LoadInstantiate(std::string_view fullName);
    static std::optional<Engine::Sprite> LoadSpriteFromGO(const Engine::SceneObject* spriteGo);
    static Engine::Transform* FindRecursive(const Engine::Transform* parent, std::string_view name, bool incInactive);
    static Engine::SceneObject* FindObject(const Engine::SceneObject* obj, std::string_view name);

    template <typename T>
    static T* FindComponent(Engine::SceneObject* go, bool add);
    template <typename T>
    static T* FindComponentRecursive(const Engine::SceneObject* parent);
    // Appends in pre-order; false (with the error line "List Add Failed" and the count) when an
    // append fails.
    template <typename T>
    static bool FindComponentsRecursive(const Engine::SceneObject* parent, std::vector<T*>& list);
    template <typename T>
    static std::vector<Engine::SceneObject*> FindObjectsByComponent(const Engine::SceneObject* obj);
    template <typename T>
    static void SetComponentEnabled(const Engine::SceneObject* go, bool enabled);

    // Layers.
    static void SetLayerRecursive(Engine::SceneObject* parent, int layer);
    static void SetLayer(Engine::SceneObject* go, int layer, bool recursive);
    static void SetLayer(Engine::SceneObject* go, std::string_view layerName);
    static int NameToLayer(std::string_view tag);
    static std::uint32_t LayerToMask(int layer);
    static std::string LayerToName(int layer);
    static std::uint32_t NameToMask(std::string_view tag);
    static std::uint32_t GetLayerMask(std::string_view layerName);

    // Audio, rendering, cameras, physics.
    static void PauseAudio(Engine::SceneObject* target, bool pause);
    static void PauseAudio(Engine::AudioSource* source, bool pause);
    static std::vector<std::shared_ptr<Engine::Material>> GetSharedMaterials(const Engine::Renderer* render);
    static bool CanSeeByCamera(const Engine::SceneObject* go, const Engine::Camera* cam);
    static glm::vec3 RaycastGround(glm::vec3 position);
    // (x, y, width, height) with a top-left origin; zero without a main camera.
    static glm::vec4 BoundsToScreenRect(const Engine::Bounds& bounds);

    // Values and collections.
    static std::int32_t BitOr(const std::vector<std::int32_t>& orInts);
    static std::int64_t DateTimeToStamp(const CSLib::Utility::DateTime& dataTime, bool flag);
    // Absent when the text is not a date-time.
    static std::optional<std::int64_t> DateTimeToStamp(std::string_view dataTime, bool flag);
    template <typename T>
    static std::vector<T> CloneList(const std::vector<T>* from)
    {
        return from == nullptr ? std::vector<T>() : *from;
    }
    template <typename T1, typename T2>
    static std::unordered_map<T1, T2> CloneDict(const std::unordered_map<T1, T2>* from)
    {
        std::unordered_map<T1, T2> copy;
        if (from != nullptr) {
            copy.reserve(from->size());
            copy.insert(from->begin(), from->end());
        }
        return copy;
    }
    // The caller's chain of functions, outermost first: "Outer()->Inner()".
    static std::string GetStackTraceModelName();
    // The same from stack-trace lines ("  at Ns::Class::Method(int) (module)"), innermost first.
    static std::string StackTraceModelName(const std::vector<std::string>& framesInnermostFirst);

private:
    template <typename T>
    static void CollectObjects(const Engine::SceneObject& object, std::vector<Engine::SceneObject*>& result);
};

template <typename T>
T* CLRUtil::FindComponent(Engine::SceneObject* go, bool add)
{
    if (go == nullptr) {
        return nullptr;
    }
    if (T* found = go->GetComponent<T>()) {
        return found;
    }
    return add ? &go->AddComponent<T>() : nullptr;
}

template <typename T>
T* CLRUtil::FindComponentRecursive(const Engine::SceneObject* parent)
{
    if (parent == nullptr) {
        return nullptr;
    }
    if (T* found = parent->GetComponent<T>()) {
        return found;
    }
    for (Engine::SceneObject* child : parent->Children()) {
        if (T* found = FindComponentRecursive<T>(child)) {
            return found;
        }
    }
    return nullptr;
}

template <typename T>
bool CLRUtil::FindComponentsRecursive(const Engine::SceneObject* parent, std::vector<T*>& list)
{
    if (parent == nullptr) {
        return true;
    }
    if (T* found = parent->GetComponent<T>()) {
        try {
            list.push_back(found);
        } catch (...) {
            Engine::ConsoleLog::Error("List Add Failed" + std::to_string(list.size()));
            return false;
        }
    }
    for (Engine::SceneObject* child : parent->Children()) {
        if (!FindComponentsRecursive<T>(child, list)) {
            return false;
        }
    }
    return true;
}

template <typename T>
void CLRUtil::CollectObjects(const Engine::SceneObject& object, std::vector<Engine::SceneObject*>& result)
{
    if (object.GetComponent<T>() != nullptr) {
        result.push_back(const_cast<Engine::SceneObject*>(&object));
    }
    for (Engine::SceneObject* child : object.Children()) {
        CollectObjects<T>(*child, result);
    }
}

template <typename T>
std::vector<Engine::SceneObject*> CLRUtil::FindObjectsByComponent(const Engine::SceneObject* obj)
{
    std::vector<Engine::SceneObject*> result;
    if (obj != nullptr) {
        CollectObjects<T>(*obj, result);
    }
    return result;
}

template <typename T>
void CLRUtil::SetComponentEnabled(const Engine::SceneObject* go, bool enabled)
{
    if (go == nullptr) {
        return;
    }
    if (auto* behaviour = dynamic_cast<Engine::Behaviour*>(go->GetComponent<T>())) {
        behaviour->SetEnabled(enabled);
    }
}
