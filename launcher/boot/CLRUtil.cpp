/*
 * Static helpers over the engine for network state, files, scene objects, layers, audio, screen
 * geometry, time stamps and stack names. They keep no state of their own between calls. Functions
 * that take a scene object, component or transform by pointer accept null and answer with null,
 * false, an empty value or no action. Several are thin fronts for a worker: LoadInstantiate finds
 * a template and hands it to Clone, FindObject goes through FindRecursive, and
 * GetStackTraceModelName splits a captured trace for StackTraceModelName.
 */
#include "launcher/boot/CLRUtil.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/StackTrace.h"
#include "engine/net/NetworkStatus.h"
#include "engine/scene/BuiltInTemplates.h"
#include "engine/storage/BuiltInResources.h"
#include "engine/world/AudioSource.h"
#include "engine/world/Camera.h"
#include "engine/world/Collider.h"
#include "engine/world/Layers.h"
#include "engine/world/PhysicsWorld.h"
#include "engine/world/Renderer.h"
#include "engine/world/Screen.h"
#include "engine/world/SpriteRenderer.h"
#include "launcher/boot/CLRPlatformPaths.h"
#include "launcher/boot/LoadDll.h"

namespace fs = std::filesystem;
using CSLib::Utility::DateTime;
using CSLib::Utility::DateTimeKind;
using Engine::SceneObject;
using Engine::Transform;

bool CLRUtil::IsWifi()
{
    return Engine::NetworkStatus::Current() == Engine::Reachability::LocalAreaNetwork;
}

// Not the opposite of IsWifi: with any other kind of connection both return false.
bool CLRUtil::IsNetworkClosed()
{
    return Engine::NetworkStatus::Current() == Engine::Reachability::None;
}

void CLRUtil::CancelGame()
{
    Engine::Application::Quit();
}

std::string CLRUtil::AppContentPath()
{
    return CLRPlatformPaths::AppContentPath();
}

std::string CLRUtil::DataPath()
{
    return CLRPlatformPaths::DataPath();
}

// Takes the path of a file and creates the directories above it. "a/b/c.txt" and "a/b/" both
// create "a/b", whereas "a/b" creates only "a", since the last part counts as the file's name.
bool CLRUtil::CreateDirIfNotExsist(const std::string& path)
{
    const std::size_t separator = path.find_last_of("/\\");
    if (separator == std::string::npos || separator == 0) {
        return true;  // no directory part (or the root), nothing to create
    }
    std::string directory = path.substr(0, separator);
    // On Android and other POSIX systems a backslash is an ordinary character, so "a\b" would
    // become one oddly named directory instead of two nested ones.
    for (char& c : directory) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::error_code error;
    if (fs::is_directory(directory, error)) {
        return true;
    }
    fs::create_directories(directory, error);
    // Checks the disk again because create_directories also returns false when the directory
    // already exists, for instance because someone else made it in the meantime.
    return fs::is_directory(directory, error);
}

// Writes the text as given, without checking that it is JSON, and replaces any existing content.
// The directory must exist already, as fopen creates none; CreateDirIfNotExsist can prepare it.
bool CLRUtil::GenerateJsonFile(const std::string& jsonString, const std::string& outputPath)
{
    std::FILE* file = std::fopen(outputPath.c_str(), "wb");
    if (file == nullptr) {
        Engine::ConsoleLog::Error("GenerateJsonFile: cannot open " + outputPath);
        return false;
    }
    const bool written = std::fwrite(jsonString.data(), 1, jsonString.size(), file) == jsonString.size();
    // Closing flushes the buffer, so a full disk may show up only here. It runs before the result
    // is tested, so the handle is released after a short write too.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        Engine::ConsoleLog::Error("GenerateJsonFile: cannot write " + outputPath);
        return false;
    }
    return true;
}

// No value means there is no such resource; an existing empty one gives an empty string.
std::optional<std::string> CLRUtil::LoadString(std::string_view name)
{
    const Engine::BuiltInResources resources;
    if (std::optional<Engine::TextAsset> text = resources.LoadText(name)) {
        return text->Text();
    }
    return std::nullopt;
}

SceneObject* CLRUtil::Clone(const SceneObject* templateObject)
{
    if (templateObject == nullptr) {
        return nullptr;
    }
    SceneObject* copy = SceneObject::Instantiate(*templateObject);
    if (copy == nullptr) {
        Engine::ConsoleLog::Error("Object.Instantiate() is failed !!");
        return nullptr;
    }
    // The copy does not keep the template's placement: it starts at the origin with the identity
    // rotation, whose w comes first in the constructor.
    copy->GetTransform().SetPosition(glm::vec3(0.0f));
    copy->GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    std::string name = copy->Name();
    const std::string mark = "(Clone)";
    // After an erase the rest of the name moves up to the same position, so the search resumes
    // there: "Box(Clone)(Clone)" becomes "Box".
    for (std::size_t at = name.find(mark); at != std::string::npos; at = name.find(mark, at)) {
        name.erase(at, mark.size());
    }
    copy->SetName(std::move(name));
    return copy;
}

const SceneObject* CLRUtil::LoadTemplate(std::string_view fullName)
{
    return Engine::BuiltInTemplates::Load(fullName);
}

SceneObject* CLRUtil::LoadInstantiate(std::string_view fullName)
{
    if (fullName.empty()) {
        Engine::ConsoleLog::Error("fullName is invalid !!");
        return nullptr;
    }
    // Just this exact name is taken from LoadDll; every other one is a built-in template. What is
    // found stays untouched, as the caller receives a clone.
    const SceneObject* found =
        fullName == "FixedUI/UIRoot" ? LoadDll::LoadFixedUI("UIRoot.prefab") : LoadTemplate(fullName);
    return found == nullptr ? nullptr : Clone(found);
}

std::optional<Engine::Sprite> CLRUtil::LoadSpriteFromGO(const SceneObject* spriteGo)
{
    if (spriteGo == nullptr) {
        return std::nullopt;
    }
    const auto* renderer = spriteGo->GetComponent<Engine::SpriteRenderer>();
    return renderer == nullptr ? std::nullopt : renderer->GetSprite();
}

// Asks the parent's own lookup first, then descends into each child in order, depth first, and
// returns the first match. With incInactive false, a match that is inactive in the hierarchy is
// passed over and the search goes on below.
Transform* CLRUtil::FindRecursive(const Transform* parent, std::string_view name, bool incInactive)
{
    if (parent == nullptr || name.empty()) {
        return nullptr;
    }
    if (Transform* found = parent->Find(name)) {
        if (incInactive || found->Owner().ActiveInHierarchy()) {
            return found;
        }
    }
    for (std::size_t i = 0; i < parent->ChildCount(); ++i) {
        if (Transform* found = FindRecursive(parent->Child(i), name, incInactive)) {
            return found;
        }
    }
    return nullptr;
}

SceneObject* CLRUtil::FindObject(const SceneObject* obj, std::string_view name)
{
    if (obj == nullptr) {
        return nullptr;
    }
    // Passes true, so inactive objects are found as well.
    Transform* found = FindRecursive(&obj->GetTransform(), name, true);
    return found == nullptr ? nullptr : &found->Owner();
}

void CLRUtil::SetLayerRecursive(SceneObject* parent, int layer)
{
    if (parent == nullptr) {
        return;
    }
    parent->SetLayer(layer);
    for (SceneObject* child : parent->Children()) {
        SetLayerRecursive(child, layer);
    }
}

void CLRUtil::SetLayer(SceneObject* go, int layer, bool recursive)
{
    if (go == nullptr) {
        return;
    }
    if (recursive) {
        SetLayerRecursive(go, layer);
    } else {
        go->SetLayer(layer);
    }
}

void CLRUtil::SetLayer(SceneObject* go, std::string_view layerName)
{
    SetLayer(go, Engine::Layers::NameToLayer(layerName), true);
}

// An undefined name becomes layer 0, so the result is always a usable index, but it cannot be told
// from a name that really is layer 0.
int CLRUtil::NameToLayer(std::string_view tag)
{
    const int layer = Engine::Layers::NameToLayer(tag);
    return layer < 0 ? 0 : layer;
}

std::uint32_t CLRUtil::LayerToMask(int layer)
{
    // Shifting a 32-bit value by 32 or more is undefined, so the index is cut to its low five
    // bits: layer 5 gives 32, and 33 wraps to bit 1. A negative layer gives an empty mask.
    return layer < 0 ? 0u : 1u << (static_cast<unsigned>(layer) & 31u);
}

std::string CLRUtil::LayerToName(int layer)
{
    return layer < 0 ? std::string() : Engine::Layers::LayerToName(layer);
}

std::uint32_t CLRUtil::NameToMask(std::string_view tag)
{
    // Asks the engine directly, because this class's NameToLayer would turn an undefined name into
    // layer 0 and so into mask 1 instead of 0.
    const int layer = Engine::Layers::NameToLayer(tag);
    return layer < 0 ? 0u : 1u << (static_cast<unsigned>(layer) & 31u);
}

std::uint32_t CLRUtil::GetLayerMask(std::string_view layerName)
{
    // An undefined name is -1, whose low five bits are 31.
    const int layer = Engine::Layers::NameToLayer(layerName);
    // The inverse of NameToMask: every layer except the named one. Layer 5 gives 0xFFFFFFDF; an
    // undefined name clears bit 31 and gives 0x7FFFFFFF.
    return ~(1u << (static_cast<unsigned>(layer) & 31u));
}

namespace {

// Expects an object that is active in the hierarchy, which PauseAudio checks once at the top. On
// the way down the child's own flag is therefore enough, and an inactive child is skipped with its
// whole subtree.
void PauseTree(SceneObject& object, bool pause)
{
    for (Engine::AudioSource* source : object.GetComponents<Engine::AudioSource>()) {
        CLRUtil::PauseAudio(source, pause);
    }
    for (SceneObject* child : object.Children()) {
        if (child->ActiveSelf()) {
            PauseTree(*child, pause);
        }
    }
}

}  // namespace

void CLRUtil::PauseAudio(SceneObject* target, bool pause)
{
    if (target != nullptr && target->ActiveInHierarchy()) {
        PauseTree(*target, pause);
    }
}

void CLRUtil::PauseAudio(Engine::AudioSource* source, bool pause)
{
    if (source == nullptr) {
        return;
    }
    // Resuming starts only a source that is stopped past its beginning, so one that was never
    // played stays silent. Repeating either call changes nothing, as the playing state is tested
    // first.
    if (pause) {
        if (source->IsPlaying()) {
            source->Pause();
        }
    } else if (!source->IsPlaying() && source->Time() > 0.0) {
        source->Play();
    }
}

std::vector<std::shared_ptr<Engine::Material>> CLRUtil::GetSharedMaterials(const Engine::Renderer* render)
{
    return render == nullptr ? std::vector<std::shared_ptr<Engine::Material>>() : render->SharedMaterials();
}

bool CLRUtil::CanSeeByCamera(const SceneObject* go, const Engine::Camera* cam)
{
    if (go == nullptr || cam == nullptr) {
        return false;
    }
    const auto* collider = go->GetComponent<Engine::Collider>();
    // The test uses the collider's bounds, not what is drawn, so an object without a collider
    // counts as not visible.
    return collider != nullptr && cam->IsVisible(collider->WorldBounds());
}

glm::vec3 CLRUtil::RaycastGround(glm::vec3 position)
{
    // Casts straight down for at most 100 units and takes over only the height of the hit. Without
    // a hit the position comes back unchanged.
    if (auto hit = Engine::PhysicsWorld::Instance().RayCast(position, glm::vec3(0.0f, -1.0f, 0.0f), 100.0f)) {
        position.y = hit->point.y;
    }
    return position;
}

glm::vec4 CLRUtil::BoundsToScreenRect(const Engine::Bounds& bounds)
{
    const Engine::Camera* camera = Engine::Camera::Main();
    if (camera == nullptr) {
        Engine::ConsoleLog::Warning("BoundsToScreenRect: there is no main camera");
        return glm::vec4(0.0f);
    }
    const glm::vec3 min = bounds.Min();
    const glm::vec3 max = bounds.Max();
    // Projects the top left and bottom right corners at z = 0, so the depth of the bounds plays no
    // part.
    const glm::vec3 a = camera->WorldToScreen(glm::vec3(min.x, max.y, 0.0f));
    const glm::vec3 b = camera->WorldToScreen(glm::vec3(max.x, min.y, 0.0f));
    // The result is x, y, width and height with y counted from the top. On a screen 1080 high, a =
    // (100, 800) and b = (300, 500) give (100, 280, 200, 300).
    return glm::vec4(a.x, static_cast<float>(Engine::Screen::Height()) - a.y, b.x - a.x, a.y - b.y);
}

std::int32_t CLRUtil::BitOr(const std::vector<std::int32_t>& orInts)
{
    std::uint32_t bits = 0;
    for (const std::int32_t value : orInts) {
        // Values are bit numbers counted from 1: {1, 3} gives 1 | 4 = 5. 32 sets the sign bit, and
        // so does 0, since 0 - 1 wraps to a shift of 31. Unsigned arithmetic keeps both well
        // defined.
        bits |= 1u << ((static_cast<std::uint32_t>(value) - 1u) & 31u);
    }
    return static_cast<std::int32_t>(bits);
}

std::int64_t CLRUtil::DateTimeToStamp(const DateTime& dataTime, bool flag)
{
    // The epoch as the device's local time, subtracted from the date-time's own ticks.
    const DateTime epoch = DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind::Utc).ToLocalTime();
    // The kind of the date-time is not looked at, so it must hold local time. At UTC+8 the epoch
    // becomes 08:00, and 08:00:01 on 1 January 1970 gives 1 with the flag (seconds) or 1000
    // without it (milliseconds).
    const std::int64_t ticks = dataTime.Ticks() - epoch.Ticks();
    return ticks / (flag ? CSLib::Utility::TimeSpan::TicksPerSecond : CSLib::Utility::TimeSpan::TicksPerMillisecond);
}

std::optional<std::int64_t> CLRUtil::DateTimeToStamp(std::string_view dataTime, bool flag)
{
    // Read as local time, as the other overload expects. Text that does not parse gives no value
    // rather than 0, which would be a valid stamp.
    const std::optional<DateTime> parsed = DateTime::Parse(dataTime, DateTimeKind::Local);
    if (!parsed) {
        return std::nullopt;
    }
    return DateTimeToStamp(*parsed, flag);
}

// Turns frames into a call chain with the outermost caller first. "at A::Inner() (lib)" followed
// by "at A::Outer() (lib)" gives "Outer()->Inner()".
std::string CLRUtil::StackTraceModelName(const std::vector<std::string>& framesInnermostFirst)
{
    static constexpr std::string_view kSkipped = "ResponseWrite,ResponseWriteError,";
    std::vector<std::string> names;
    for (const std::string& frame : framesInnermostFirst) {
        std::string_view text(frame);
        const std::size_t at = text.find("at ");
        text = at == std::string_view::npos ? text : text.substr(at + 3);
        // Ends the walk instead of skipping the frame: callers further out are left out, and the
        // names gathered so far are kept.
        if (text.empty() || text.front() == '[' || text.front() == '?') {
            break;  // a frame without a symbol: its code offset is unknown
        }
        // The module in brackets at the end is not part of the name.
        if (const std::size_t module = text.rfind(" ("); module != std::string_view::npos) {
            // Needed for a frame without a parameter list: "main (lib)" would otherwise be cut at
            // the bracket and keep a trailing space.
            text = text.substr(0, module);
        }
        const std::size_t open = text.find('(');
        std::string_view qualified = text.substr(0, open);
        const std::size_t scope = qualified.rfind("::");
        std::string_view method = scope == std::string_view::npos ? qualified : qualified.substr(scope + 2);
        // An ABI tag ("Name[abi:cxx11]") is not part of the name.
        method = method.substr(0, method.find('['));
        // Moves on to the next frame, so the callers of a skipped function still appear.
        if (method.empty() || kSkipped.find(method) != std::string_view::npos) {
            continue;
        }
        names.emplace_back(method);
    }
    std::string result;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        result += *it + "()->";
    }
    // Removes the arrow left after the last name; the closing bracket before it stops the loop.
    while (!result.empty() && (result.back() == '-' || result.back() == '>')) {
        result.pop_back();
    }
    return result;
}

std::string CLRUtil::GetStackTraceModelName()
{
    std::vector<std::string> frames;
    const std::string trace = Engine::StackTrace::Capture(1);
    std::size_t start = 0;
    while (start < trace.size()) {
        const std::size_t end = trace.find('\n', start);
        frames.push_back(trace.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // A newline at the very end adds no empty frame. An empty line in the middle does, and
        // StackTraceModelName stops there.
        start = end == std::string::npos ? trace.size() : end + 1;
    }
    return StackTraceModelName(frames);
}
