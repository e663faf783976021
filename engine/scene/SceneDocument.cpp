/*
 * Turns JSON text into detached object trees and a scene name. Run checks the limits, parses, and
 * builds each root recursively, reading an object's own properties, its transform, its components
 * and then its children. Field setters may queue work that needs other objects; Finish runs it
 * after the last root is stored, references first and late steps second. Problems come in two
 * grades: Skip logs and counts one bad part and the build goes on, while a thrown Fatal ends the
 * build and leaves an error text and no objects.
 */
#include "engine/scene/SceneDocument.h"

#include <exception>

#include "engine/core/Behaviour.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/DocumentBuild.h"

namespace Engine {

using Json = nlohmann::json;

namespace {

// Null means that the key is missing. A key whose value is JSON null still gives a pointer, so
// "name": null is reported as a wrong type and not treated as left out.
const Json* MemberOf(const Json& object, const char* key)
{
    auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

}  // namespace

// These are defined here because destroying the roots needs the complete SceneObject type, which
// the header only declares.
SceneDocument::SceneDocument() = default;
SceneDocument::SceneDocument(SceneDocument&&) noexcept = default;
SceneDocument& SceneDocument::operator=(SceneDocument&&) noexcept = default;
SceneDocument::~SceneDocument() = default;

SceneDocument SceneDocument::ReadScene(std::string_view text, const DocumentContext& context)
{
    SceneDocument result;
    // The build is a temporary that writes into result and ends with this statement, so its queues
    // are gone before the caller gets the document.
    DocumentBuild(context, result).Run(text, false);
    return result;
}

SceneDocument SceneDocument::ReadTemplate(std::string_view text, const DocumentContext& context)
{
    SceneDocument result;
    DocumentBuild(context, result).Run(text, true);
    return result;
}

std::vector<std::unique_ptr<SceneObject>> SceneDocument::TakeRoots()
{
    // The exchange leaves m_roots empty, so a second call gives an empty list rather than a list
    // of null pointers.
    return std::exchange(m_roots, {});
}

// Moves the roots out, so it gives a filled scene once; after it or TakeRoots a further call gives
// a scene without roots. A template has no scene name and so gets the fallback.
std::unique_ptr<Scene> SceneDocument::TakeScene(const std::string& fallbackName)
{
    auto scene = std::make_unique<Scene>(m_sceneName.empty() ? fallbackName : m_sceneName);
    for (std::unique_ptr<SceneObject>& root : m_roots) {
        scene->AddRoot(std::move(root));
    }
    // The moved-from entries are null by now; clearing them keeps Roots() free of null pointers.
    m_roots.clear();
    return scene;
}

DocumentBuild::DocumentBuild(const DocumentContext& context, SceneDocument& result)
    : m_context(context),
      m_registry(context.registry != nullptr ? *context.registry : ComponentRegistry::Instance()),
      m_result(result)
{
}

// Reports failure through m_result and not by throwing Fatal: the catch below turns it into the
// error text. The checks go from cheap to costly, so an oversized text is refused before it is
// scanned or parsed.
void DocumentBuild::Run(std::string_view text, bool isTemplate)
{
    const DocumentLimits& limits = m_context.limits;
    try {
        if (text.size() > limits.maxBytes) {
            throw Fatal{"the document has " + std::to_string(text.size()) + " bytes, more than the limit of " +
                        std::to_string(limits.maxBytes)};
        }
        // Counts brackets in the raw text, before a JSON tree exists. This differs from maxDepth,
        // which counts objects: each child level adds two brackets, its array and its object, so a
        // scene object at depth 64 sits 129 brackets deep.
        if (!CSLib::Utility::JsonNesting::Within(text, limits.maxNesting)) {
            throw Fatal{"the document nests deeper than " + std::to_string(limits.maxNesting) + " levels"};
        }
        // With exceptions turned off, a syntax error yields a discarded value, which the next
        // check turns into a Fatal.
        Json document = Json::parse(text, nullptr, false);
        if (document.is_discarded()) {
            throw Fatal{"the document is not valid JSON"};
        }
        if (!document.is_object()) {
            throw Fatal{"the document is not a JSON object"};
        }
        if (isTemplate) {
            const Json* root = MemberOf(document, "object");
            if (root == nullptr || !root->is_object()) {
                throw Fatal{"a template document needs its object tree under \"object\""};
            }
            // The root counts as depth 1 and has no parent path, so its own path is just its name.
            std::unique_ptr<SceneObject> built = BuildObject(*root, 1, "");
            m_result.m_roots.push_back(std::move(built));
        } else {
            if (const Json* name = MemberOf(document, "name")) {
                if (name->is_string()) {
                    m_result.m_sceneName = name->get<std::string>();
                } else {
                    Skip("the scene", "\"name\" is not a text");
                }
            }
            const Json* objects = MemberOf(document, "objects");
            if (objects == nullptr || !objects->is_array()) {
                throw Fatal{"a scene document needs an array \"objects\""};
            }
            // A malformed entry costs only itself; the other roots are still built.
            for (const Json& object : *objects) {
                if (!object.is_object()) {
                    Skip("the scene", "an entry of \"objects\" is not an object");
                    continue;
                }
                m_result.m_roots.push_back(BuildObject(object, 1, ""));
            }
        }
        // Reached only when every root is in m_roots, which is where FindByPath searches. A Fatal
        // thrown during the build jumps past this, so queued callbacks do not run for trees that
        // are being thrown away.
        Finish();
    } catch (const Fatal& fatal) {
        // A limit may be hit after several roots were stored; dropping them makes the result all
        // or nothing. The scene name and the skip count keep what was gathered so far.
        m_result.m_roots.clear();
        m_result.m_error = m_context.source + ": " + fatal.text;
        ConsoleLog::Error("{0}; nothing is built from it", m_result.m_error);
    }
}

void DocumentBuild::Skip(const std::string& where, const std::string& text)
{
    ++m_result.m_skipped;
    ConsoleLog::Error("{0}: {1}: {2}; skipped", m_context.source, where, text);
}

// Works depth first and returns the finished subtree to the caller, who owns it. A Fatal from any
// level unwinds through the unique_ptrs, which free the partly built objects. The value must be a
// JSON object; the callers check that.
std::unique_ptr<SceneObject> DocumentBuild::BuildObject(const Json& value, std::size_t depth,
                                                        const std::string& parentPath)
{
    const DocumentLimits& limits = m_context.limits;
    if (depth > limits.maxDepth) {
        throw Fatal{"objects nest deeper than " + std::to_string(limits.maxDepth) + " levels"};
    }
    // The counter spans the whole document, not one branch. With a limit of 100000, the object
    // numbered 100001 ends the build.
    if (++m_objects > limits.maxObjects) {
        throw Fatal{"the document has more than " + std::to_string(limits.maxObjects) + " objects"};
    }
    std::string name;
    if (const Json* nameValue = MemberOf(value, "name")) {
        if (nameValue->is_string()) {
            name = nameValue->get<std::string>();
        } else {
            Skip("object \"" + parentPath + "/?\"", "\"name\" is not a text");
        }
    }
    // A root "UI" with a child "Panel" gives "UI/Panel". Below an unnamed root the parent path is
    // empty, so the child's path is its name alone. The path serves error lines here; references
    // are looked up by FindByPath.
    const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
    const std::string where = "object \"" + path + "\"";
    auto object = std::make_unique<SceneObject>(name);

    if (const Json* active = MemberOf(value, "active")) {
        if (active->is_boolean()) {
            object->SetActive(active->get<bool>());
        } else {
            Skip(where, "\"active\" is not true or false");
        }
    }
    if (const Json* layer = MemberOf(value, "layer")) {
        // The range is checked in 64 bits before the cast to int, so a large number cannot wrap
        // into 0 to 31. A float such as 3.0 is refused as well.
        if (layer->is_number_integer() && layer->get<std::int64_t>() >= 0 && layer->get<std::int64_t>() <= 31) {
            object->SetLayer(static_cast<int>(layer->get<std::int64_t>()));
        } else {
            Skip(where, "\"layer\" is not a whole number from 0 to 31");
        }
    }
    if (const Json* tag = MemberOf(value, "tag")) {
        if (tag->is_string()) {
            object->SetTag(tag->get<std::string>());
        } else {
            Skip(where, "\"tag\" is not a text");
        }
    }
    // Read before the components, so their setters run when the object's own pose is already in
    // place.
    if (const Json* transform = MemberOf(value, "transform")) {
        if (transform->is_object()) {
            ReadTransform(*object, *transform, where);
        } else {
            Skip(where, "\"transform\" is not an object");
        }
    }
    if (const Json* components = MemberOf(value, "components")) {
        if (components->is_array()) {
            for (const Json& component : *components) {
                AddComponent(*object, component, where);
            }
        } else {
            Skip(where, "\"components\" is not an array");
        }
    }
    if (const Json* children = MemberOf(value, "children")) {
        if (children->is_array()) {
            for (const Json& child : *children) {
                if (!child.is_object()) {
                    Skip(where, "an entry of \"children\" is not an object");
                    continue;
                }
                // A child is linked only after its whole subtree is built. A setter that runs
                // during that build sees an object without its parent, so work that needs the tree
                // belongs in a deferred step.
                object->AddChild(BuildObject(child, depth + 1, path));
            }
        } else {
            Skip(where, "\"children\" is not an array");
        }
    }
    return object;
}

// Handles the optional transform type with its fields first and the pose values second. Each part
// fails alone: an unknown type is skipped with its fields, yet position, rotation and scale are
// still applied.
void DocumentBuild::ReadTransform(SceneObject& object, const Json& value, const std::string& where)
{
    if (const Json* type = MemberOf(value, "type")) {
        const ComponentRegistry::TypeEntry* entry =
            type->is_string() ? m_registry.Find(type->get<std::string>()) : nullptr;
        // An ordinary component type is refused here, just as AddComponent refuses a transform
        // type.
        if (entry == nullptr || !entry->isTransform) {
            Skip(where, "the transform type " + type->dump() + " is not a registered transform type");
        } else {
            try {
                Component& transform = entry->attach(object);
                if (const Json* fields = MemberOf(value, "fields")) {
                    SetFields(transform, entry, *fields, where + ", transform \"" + entry->name + "\"");
                }
            } catch (const std::exception& error) {
                Skip(where, "the transform \"" + entry->name + "\" failed: " + error.what());
            }
        }
    }
    // Taken only after the type step, so the pose goes to the transform the object has by then.
    // The pose is also set after "fields" and wins where both touch the same value.
    Transform& transform = object.GetTransform();
    std::string error;
    if (const Json* position = MemberOf(value, "position")) {
        // Reads into a copy that starts from the current value; the transform changes only when
        // the whole read succeeds.
        glm::vec3 read = transform.LocalPosition();
        if (FieldCodec<glm::vec3>::Read(Input(*position), read, error)) {
            transform.SetLocalPosition(read);
        } else {
            Skip(where, "\"position\": " + error);
        }
    }
    if (const Json* rotation = MemberOf(value, "rotation")) {
        glm::quat read = transform.LocalRotation();
        if (FieldCodec<glm::quat>::Read(Input(*rotation), read, error)) {
            transform.SetLocalRotation(read);
        } else {
            Skip(where, "\"rotation\": " + error);
        }
    }
    if (const Json* scale = MemberOf(value, "scale")) {
        glm::vec3 read = transform.LocalScale();
        if (FieldCodec<glm::vec3>::Read(Input(*scale), read, error)) {
            transform.SetLocalScale(read);
        } else {
            Skip(where, "\"scale\": " + error);
        }
    }
}

// Checks everything that can be checked before attaching, so an entry with a bad shape or type
// leaves the object untouched. Once attached, the component stays, even if "enabled" or some of
// its fields are skipped.
void DocumentBuild::AddComponent(SceneObject& object, const Json& value, const std::string& where)
{
    if (!value.is_object()) {
        Skip(where, "an entry of \"components\" is not an object");
        return;
    }
    const Json* type = MemberOf(value, "type");
    if (type == nullptr || !type->is_string()) {
        Skip(where, "a component has no \"type\" text");
        return;
    }
    const std::string typeName = type->get<std::string>();
    const ComponentRegistry::TypeEntry* entry = m_registry.Find(typeName);
    if (entry == nullptr) {
        Skip(where, "the component type \"" + typeName + "\" is not registered");
        return;
    }
    if (entry->isTransform) {
        Skip(where, "\"" + typeName + "\" is a transform type; name it as the object's \"transform\" \"type\"");
        return;
    }
    // Counted before creation, so a component whose creation fails uses up the limit too, while
    // unknown types do not. Passing the limit is fatal, not a skip.
    if (++m_components > m_context.limits.maxComponents) {
        throw Fatal{"the document has more than " + std::to_string(m_context.limits.maxComponents) + " components"};
    }
    const std::string componentWhere = where + ", component \"" + typeName + "\"";
    Component* component = nullptr;
    try {
        component = &entry->attach(object);
    } catch (const std::exception& error) {
        Skip(componentWhere, std::string("creating it failed: ") + error.what());
        return;
    }
    if (const Json* enabled = MemberOf(value, "enabled")) {
        // Only a Behaviour has an enabled state; for other components the cast gives null and the
        // key is reported.
        auto* behaviour = dynamic_cast<Behaviour*>(component);
        if (!enabled->is_boolean()) {
            Skip(componentWhere, "\"enabled\" is not true or false");
        } else if (behaviour == nullptr) {
            Skip(componentWhere, "\"enabled\" is given, but the component is not a behaviour");
        } else {
            behaviour->SetEnabled(enabled->get<bool>());
        }
    }
    if (const Json* fields = MemberOf(value, "fields")) {
        SetFields(*component, entry, *fields, componentWhere);
    }
}

// The entry comes untyped and must point to a ComponentRegistry::TypeEntry, the one the component
// was created from, as its setters expect that type.
void DocumentBuild::SetFields(Component& component, const void* typeEntry, const Json& fields, const std::string& where)
{
    const auto& entry = *static_cast<const ComponentRegistry::TypeEntry*>(typeEntry);
    if (!fields.is_object()) {
        Skip(where, "\"fields\" is not an object");
        return;
    }
    // The library's default object type keeps its keys sorted, so fields are set in key order and
    // not as written: "size" before "text", whichever comes first in the document. A setter that
    // depends on another field needs a late step.
    for (const auto& [key, value] : fields.items()) {
        auto setter = entry.fields.find(key);
        if (setter == entry.fields.end()) {
            Skip(where, "there is no field \"" + key + "\"");
            continue;
        }
        // Set before the setter runs, because QueueReference copies it to name this field if the
        // path later leads nowhere.
        m_where = where + ", field \"" + key + "\"";
        std::string error;
        bool ok = false;
        try {
            // A setter that throws counts as one that returned false, so the remaining fields are
            // still set.
            ok = setter->second(component, Input(value), error);
        } catch (const std::exception& exception) {
            error = std::string("the setter failed: ") + exception.what();
        }
        if (!ok) {
            Skip(m_where, error.empty() ? std::string("the value does not fit") : error);
        }
    }
    m_where.clear();
}

void DocumentBuild::QueueReference(std::string path, std::function<void(SceneObject*)> assign)
{
    // Only stores the request; the current m_where goes with it, since by the time of Finish it
    // has been cleared.
    m_references.push_back(Reference{std::move(path), m_where, std::move(assign)});
}

// Splits off the root name at the first slash: "UI/Panel/Button" looks for a root "UI" and asks it
// for "Panel/Button". Without a slash the whole path is the root name and the root itself is
// returned. Root names may repeat; if one lacks the child, the next root of that name is tried.
SceneObject* DocumentBuild::FindByPath(std::string_view path) const
{
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view();
    for (const std::unique_ptr<SceneObject>& root : m_result.m_roots) {
        if (root->Name() != first) {
            continue;
        }
        if (rest.empty()) {
            return root.get();
        }
        if (SceneObject* found = root->FindChild(rest)) {
            return found;
        }
    }
    return nullptr;
}

// References are resolved before the late steps, so that a step can rely on the objects its
// component was given.
void DocumentBuild::Finish()
{
    // Every object exists now, so a reference may point forwards as well as backwards.
    for (Reference& reference : m_references) {
        SceneObject* target = FindByPath(reference.path);
        if (target == nullptr) {
            Skip(reference.where, "no object of this document has the path \"" + reference.path + "\"");
        }
        // Called for a failed lookup too, with null, so each callback must accept null.
        reference.assign(target);
    }
    m_references.clear();
    for (std::function<void()>& step : m_afterSteps) {
        // Each step has its own try, so one that throws is counted as skipped and the later ones
        // still run.
        try {
            step();
        } catch (const std::exception& error) {
            Skip("a field setter", error.what());
        }
    }
    m_afterSteps.clear();
}

}  // namespace Engine
