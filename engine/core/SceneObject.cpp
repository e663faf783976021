/*
 * Builds, searches, copies and rearranges trees of objects in which each parent owns its children
 * through unique_ptr. Changes to the tree or to the active flag are made first and then passed to
 * the registry's Synchronise, which handles the lifecycle; on most paths that happens only when
 * IsLive holds, so a detached tree can be put together quietly. Only a root knows its scene, so
 * questions about scene or activity climb the m_parent links, and these must be right before the
 * registry is called. Destruction is left to the registry as well, with m_destroying barring an
 * object from further moves.
 */
#include "engine/core/SceneObject.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Behaviour.h"
#include "engine/core/BehaviourRegistry.h"
#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"

namespace Engine {

namespace {

BehaviourRegistry& Registry()
{
    return PlayerLoop::Instance().Behaviours();
}

// Testing ActiveSelf is enough here because the search starts at a root and turns back at the
// first inactive object: whatever it reaches has only active ancestors. An object is compared
// before its children, so a parent wins over a descendant of the same name.
SceneObject* FindActiveByName(SceneObject& object, std::string_view name)
{
    if (!object.ActiveSelf()) {
        return nullptr;
    }
    if (object.Name() == name) {
        return &object;
    }
    for (SceneObject* child : object.Children()) {
        if (SceneObject* found = FindActiveByName(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

void MarkDestroying(SceneObject& object, std::vector<SceneObject*>& marked);

// Must run after the whole tree is cloned. A component may refer to an object in a later branch,
// and the map knows that object's copy only once the branch has been visited.
void RemapTree(SceneObject& object, const CloneMap& map)
{
    for (Component* component : object.Components()) {
        component->RemapReferences(map);
    }
    for (SceneObject* child : object.Children()) {
        RemapTree(*child, map);
    }
}

}  // namespace

// The transform goes in first and stays in slot 0, which ReplaceTransform relies on when it swaps
// the front of m_components. m_transform is a plain pointer to that same component, which the list
// owns.
SceneObject::SceneObject(std::string name) : m_name(std::move(name))
{
    auto transform = std::make_unique<Transform>();
    transform->m_owner = this;
    m_transform = transform.get();
    m_components.push_back(std::move(transform));
}

SceneObject::~SceneObject()
{
    // Children first, then components, so a component's destructor still finds its object whole.
    m_children.clear();
    m_components.clear();
}

SceneObject& SceneObject::Create(std::string name)
{
    return SceneManager::Instance().ActiveScene().CreateObject(std::move(name));
}

SceneObject* SceneObject::Find(std::string_view nameOrPath)
{
    if (nameOrPath.empty()) {
        return nullptr;
    }
    // A leading slash is dropped. "/Canvas/Panel/btnOK" becomes "Canvas/Panel/btnOK" with the
    // slash at index 6, so the root must be named "Canvas" and FindChild gets "Panel/btnOK".
    std::string_view path = nameOrPath.front() == '/' ? nameOrPath.substr(1) : nameOrPath;
    std::size_t slash = path.find('/');
    for (Scene* scene : SceneManager::Instance().LoadedScenes()) {
        for (SceneObject* root : scene->RootObjects()) {
            if (slash == std::string_view::npos) {
                if (SceneObject* found = FindActiveByName(*root, path)) {
                    return found;
                }
                continue;
            }
            if (root->Name() != path.substr(0, slash) || !root->ActiveSelf()) {
                continue;
            }
            // FindChild also walks through inactive objects, so activity is checked on the result.
            // A miss here does not end the search: another root with the same name, or the next
            // scene, is still tried.
            SceneObject* found = root->FindChild(path.substr(slash + 1));
            if (found != nullptr && found->ActiveInHierarchy()) {
                return found;
            }
        }
    }
    return nullptr;
}

SceneObject* SceneObject::Instantiate(const SceneObject& original, SceneObject* parent, bool keepWorldPlacement)
{
    if (original.IsDestroyed()) {
        ConsoleLog::Error("Instantiate: the original \"{0}\" has been destroyed", original.m_name);
        return nullptr;
    }
    if (parent != nullptr && (parent->IsDestroyed() || parent->m_destroying)) {
        ConsoleLog::Error("Instantiate: the parent \"{0}\" has been destroyed", parent->m_name);
        return nullptr;
    }
    CloneMap map;
    std::unique_ptr<SceneObject> copy = original.CloneTree(map);
    copy->m_name += "(Clone)";
    // References and placement are settled while the copy is detached, because attaching it may
    // start its lifecycle, and those steps should find the finished tree.
    RemapTree(*copy, map);

    if (keepWorldPlacement) {
        const Transform& from = original.GetTransform();
        Transform& to = copy->GetTransform();
        glm::vec3 position = from.Position();
        glm::quat rotation = from.Rotation();
        glm::vec3 scale = from.LossyScale();
        if (parent != nullptr) {
            const Transform& parentTransform = parent->GetTransform();
            // The copy has no parent yet, so its world placement is converted by hand into the
            // parent's space. With a parent turned 90 degrees and an original turned 120 about the
            // same axis, the local rotation is 30.
            position = parentTransform.InverseTransformPoint(position);
            rotation = glm::inverse(parentTransform.Rotation()) * rotation;
            glm::vec3 parentScale = parentTransform.LossyScale();
            for (int axis = 0; axis < 3; ++axis) {
                // A world scale of 2 under a parent scale of 4 gives a local 0.5. An axis on which
                // the parent's scale is zero cannot be divided and keeps the world value.
                scale[axis] = parentScale[axis] != 0.0f ? scale[axis] / parentScale[axis] : scale[axis];
            }
        }
        to.SetLocalPosition(position);
        to.SetLocalRotation(rotation);
        to.SetLocalScale(scale);
    }
    if (parent != nullptr) {
        return parent->AddChild(std::move(copy));
    }
    return &SceneManager::Instance().ActiveScene().AddRoot(std::move(copy));
}

// Copies depth first and records each original with its copy in the map, for RemapTree to use
// later. Scene, life token and destruction flags are not carried over, so the result is a detached
// tree owned by the caller.
std::unique_ptr<SceneObject> SceneObject::CloneTree(CloneMap& map) const
{
    auto copy = std::make_unique<SceneObject>(m_name);
    copy->m_tag = m_tag;
    copy->m_layer = m_layer;
    copy->m_activeSelf = m_activeSelf;
    map.Add(*this, *copy);
    for (const std::unique_ptr<Component>& component : m_components) {
        if (component->IsDestroyed()) {
            continue;
        }
        std::unique_ptr<Component> cloned = component->Clone();
        if (!cloned) {
            ConsoleLog::Error("Instantiate: a component of \"{0}\" gave no copy and is left out", m_name);
            continue;
        }
        map.Add(*component, *cloned);
        if (component.get() == m_transform) {
            auto* transform = dynamic_cast<Transform*>(cloned.get());
            if (transform == nullptr) {
                ConsoleLog::Error("Instantiate: the transform of \"{0}\" copied into another type", m_name);
                continue;
            }
            // Ownership passes from the Component pointer to a Transform pointer; without the
            // release both would delete the same object. The clone replaces the default transform
            // made by the constructor, and keepPlacement is false because the default's placement
            // must not overwrite the cloned one.
            cloned.release();
            copy->ReplaceTransform(std::unique_ptr<Transform>(transform), false);
        } else {
            // Stored directly instead of through AddComponent, which asserts that it is not given
            // a transform and has lifecycle work to consider; the owner must therefore be set
            // here.
            cloned->m_owner = copy.get();
            copy->m_components.push_back(std::move(cloned));
        }
    }
    for (const std::unique_ptr<SceneObject>& child : m_children) {
        if (child->IsDestroyed()) {
            continue;
        }
        std::unique_ptr<SceneObject> childCopy = child->CloneTree(map);
        childCopy->m_parent = copy.get();
        copy->m_children.push_back(std::move(childCopy));
    }
    return copy;
}

// Swaps in place, so the transform remains the first component. The old one stays alive
// throughout, which lets its local placement be read before it is handed over.
void SceneObject::ReplaceTransform(std::unique_ptr<Transform> transform, bool keepPlacement)
{
    Transform* old = m_transform;
    transform->m_owner = this;
    if (keepPlacement) {
        transform->SetLocalPosition(old->LocalPosition());
        transform->SetLocalRotation(old->LocalRotation());
        transform->SetLocalScale(old->LocalScale());
    }
    m_transform = transform.get();
    std::unique_ptr<Component> previous = std::move(m_components.front());
    m_components.front() = std::move(transform);
    // Something may still point at the old transform during this step; it goes to the graveyard.
    previous->m_lifeToken.Revoke();
    Registry().Bury(std::move(previous));
}

// The flag is stored even for a detached object or one under an inactive ancestor, and takes
// effect when the rest of the chain allows it. Setting the same value again does nothing, so no
// second synchronisation runs.
void SceneObject::SetActive(bool active)
{
    if (m_activeSelf == active) {
        return;
    }
    m_activeSelf = active;
    if (IsLive()) {
        Registry().Synchronise(*this);
    }
}

bool SceneObject::ActiveInHierarchy() const
{
    for (const SceneObject* object = this; object != nullptr; object = object->m_parent) {
        if (!object->m_activeSelf) {
            return false;
        }
    }
    return true;
}

// m_scene is set on roots only, so a child has to climb to its root; reading its own field would
// give null.
Scene* SceneObject::GetScene() const
{
    const SceneObject* root = this;
    while (root->m_parent != nullptr) {
        root = root->m_parent;
    }
    return root->m_scene;
}

// Activity plays no part: an inactive object in a loaded scene is still live, which is why
// SetActive can use this test when switching an object on.
bool SceneObject::IsLive() const
{
    if (m_destroying || IsDestroyed()) {
        return false;
    }
    const Scene* scene = GetScene();
    return scene != nullptr && scene->IsLoaded();
}

SceneObject& SceneObject::Root()
{
    SceneObject* root = this;
    while (root->m_parent != nullptr) {
        root = root->m_parent;
    }
    return *root;
}

SceneObject* SceneObject::Child(std::size_t index) const
{
    return index < m_children.size() ? m_children[index].get() : nullptr;
}

std::vector<SceneObject*> SceneObject::Children() const
{
    std::vector<SceneObject*> children;
    children.reserve(m_children.size());
    for (const std::unique_ptr<SceneObject>& child : m_children) {
        children.push_back(child.get());
    }
    return children;
}

SceneObject& SceneObject::CreateChild(std::string name)
{
    return *AddChild(std::make_unique<SceneObject>(std::move(name)));
}

namespace {

// Only collects the subtree, parents before children. The flag is a private member, so AddChild
// sets it on the collected objects.
void MarkDestroying(SceneObject& object, std::vector<SceneObject*>& marked)
{
    marked.push_back(&object);
    for (SceneObject* child : object.Children()) {
        MarkDestroying(*child, marked);
    }
}

}  // namespace

SceneObject* SceneObject::AddChild(std::unique_ptr<SceneObject> child)
{
    if (!child) {
        ConsoleLog::Error("AddChild on \"{0}\": no object given", m_name);
        return nullptr;
    }
    SceneObject* added = child.get();
    // The parent link comes before Synchronise, since GetScene and ActiveInHierarchy on the new
    // child climb through it.
    added->m_parent = this;
    m_children.push_back(std::move(child));
    if (m_destroying) {
        // A child given to an object that is being destroyed goes with it, without lifecycle steps.
        std::vector<SceneObject*> subtree;
        MarkDestroying(*added, subtree);
        for (SceneObject* object : subtree) {
            object->m_destroying = true;
        }
    } else if (IsLive()) {
        Registry().Synchronise(*added);
    }
    return added;
}

// Hands ownership to the caller, who must store it or let the object die with it. The result is
// null for a detached root, because its owner is then a pointer outside the tree. No lifecycle
// step is asked for here.
std::unique_ptr<SceneObject> SceneObject::DetachFromOwner()
{
    if (m_parent != nullptr) {
        auto& siblings = m_parent->m_children;
        auto found =
            std::find_if(siblings.begin(), siblings.end(),
                         [this](const std::unique_ptr<SceneObject>& sibling) { return sibling.get() == this; });
        std::unique_ptr<SceneObject> owned = std::move(*found);
        siblings.erase(found);
        m_parent = nullptr;
        return owned;
    }
    if (m_scene != nullptr) {
        return m_scene->Remove(*this);
    }
    return nullptr;
}

bool SceneObject::SetParent(SceneObject* parent, bool keepWorldPlacement)
{
    if (IsDestroyed() || m_destroying) {
        ConsoleLog::Warning("SetParent: \"{0}\" is destroyed and cannot move", m_name);
        return false;
    }
    // Staying under the same parent counts as success. A detached root asked to move to null is
    // not caught here; it goes on to the scene check below and is refused.
    if (parent == m_parent && (parent != nullptr || m_scene != nullptr)) {
        return true;
    }
    if (parent != nullptr) {
        // Such a move would make the object own itself through its descendants, and the loops that
        // climb to the root would never end.
        if (parent == this || parent->IsChildOf(*this)) {
            ConsoleLog::Warning("SetParent: \"{0}\" cannot move under itself or its own descendant \"{1}\"", m_name,
                                parent->m_name);
            return false;
        }
        if (parent->IsDestroyed() || parent->m_destroying) {
            ConsoleLog::Warning("SetParent: the new parent of \"{0}\" is destroyed", m_name);
            return false;
        }
    }
    Scene* targetScene = parent != nullptr ? parent->GetScene() : GetScene();
    if (targetScene == nullptr || GetScene() == nullptr) {
        ConsoleLog::Warning(
            "SetParent: \"{0}\" and its new parent must both be in a scene; add a detached tree with AddChild", m_name);
        return false;
    }

    // World values depend on the old parent, so they are read before detaching. The transform
    // reference stays valid because the object itself is only passed between owners, not rebuilt.
    Transform& transform = GetTransform();
    const glm::vec3 position = transform.Position();
    const glm::quat rotation = transform.Rotation();
    const glm::vec3 scale = transform.LossyScale();

    std::unique_ptr<SceneObject> self = DetachFromOwner();
    if (parent != nullptr) {
        m_parent = parent;
        parent->m_children.push_back(std::move(self));
    } else {
        targetScene->Insert(std::move(self), targetScene->RootCount());
    }

    if (keepWorldPlacement) {
        transform.SetPosition(position);
        transform.SetRotation(rotation);
        glm::vec3 parentScale = parent != nullptr ? parent->GetTransform().LossyScale() : glm::vec3(1.0f);
        glm::vec3 local = scale;
        for (int axis = 0; axis < 3; ++axis) {
            // Undoes the new parent's scale: world 6 under a parent of 3 becomes local 2. Where
            // the parent's scale is zero the axis keeps its present local value.
            local[axis] = parentScale[axis] != 0.0f ? scale[axis] / parentScale[axis] : transform.LocalScale()[axis];
        }
        transform.SetLocalScale(local);
    }
    // Activity in the hierarchy can change with the parent, for instance when moving under an
    // inactive one, so the registry looks again once links and placement are final.
    Registry().Synchronise(*this);
    return true;
}

std::size_t SceneObject::SiblingIndex() const
{
    if (m_parent != nullptr) {
        const auto& siblings = m_parent->m_children;
        for (std::size_t index = 0; index < siblings.size(); ++index) {
            if (siblings[index].get() == this) {
                return index;
            }
        }
    } else if (m_scene != nullptr) {
        std::vector<SceneObject*> roots = m_scene->RootObjects();
        return static_cast<std::size_t>(std::find(roots.begin(), roots.end(), this) - roots.begin());
    }
    return 0;
}

// The index is the final position, counted after the object has been taken out. In A, B, C, D,
// moving A to 2 leaves B, C, D and then gives B, C, A, D; an index of 9 is cut to 3 and puts A
// last. The subtraction cannot wrap, as the list holds at least this object.
void SceneObject::SetSiblingIndex(std::size_t index)
{
    if (m_parent == nullptr && m_scene == nullptr) {
        return;
    }
    std::size_t current = SiblingIndex();
    if (m_parent != nullptr) {
        auto& siblings = m_parent->m_children;
        index = std::min(index, siblings.size() - 1);
        std::unique_ptr<SceneObject> self = std::move(siblings[current]);
        siblings.erase(siblings.begin() + static_cast<std::ptrdiff_t>(current));
        siblings.insert(siblings.begin() + static_cast<std::ptrdiff_t>(index), std::move(self));
    } else {
        // Copied to a local so that the insertion does not depend on m_scene once Remove has taken
        // the object out.
        Scene* scene = m_scene;
        index = std::min(index, scene->RootCount() - 1);
        std::unique_ptr<SceneObject> self = scene->Remove(*this);
        scene->Insert(std::move(self), index);
    }
}

// Starts at the parent, so an object is not its own child; SetParent tests that case separately.
// Ancestors at any depth count.
bool SceneObject::IsChildOf(const SceneObject& ancestor) const
{
    for (const SceneObject* object = m_parent; object != nullptr; object = object->m_parent) {
        if (object == &ancestor) {
            return true;
        }
    }
    return false;
}

// Consumes one segment per turn: "Panel/btnOK" first finds "Panel", then looks for "btnOK" below
// it. Each segment takes the first child of that name and does not go back to try a sibling. A
// leading, doubled or trailing slash produces an empty segment and so null.
SceneObject* SceneObject::FindChild(std::string_view nameOrPath) const
{
    if (nameOrPath.empty()) {
        return nullptr;
    }
    const SceneObject* current = this;
    while (true) {
        std::size_t slash = nameOrPath.find('/');
        std::string_view segment = nameOrPath.substr(0, slash);
        if (segment.empty()) {
            return nullptr;
        }
        const SceneObject* next = nullptr;
        for (const std::unique_ptr<SceneObject>& child : current->m_children) {
            if (child->m_name == segment) {
                next = child.get();
                break;
            }
        }
        if (next == nullptr) {
            return nullptr;
        }
        if (slash == std::string_view::npos) {
            return const_cast<SceneObject*>(next);
        }
        current = next;
        nameOrPath.remove_prefix(slash + 1);
    }
}

Component& SceneObject::AddComponent(std::unique_ptr<Component> component)
{
    assert(component != nullptr && "AddComponent: pass a component made with std::make_unique");
    assert(dynamic_cast<Transform*>(component.get()) == nullptr &&
           "AddComponent: an object has exactly one transform; replace it with UseTransform<T>()");
    Component& added = *component;
    added.m_owner = this;
    m_components.push_back(std::move(component));
    // Only a Behaviour is synchronised; other components are just attached. The owner is set and
    // the component stored beforehand, so its first steps can reach the object and its other
    // components.
    if (IsLive()) {
        if (auto* behaviour = dynamic_cast<Behaviour*>(&added)) {
            Registry().Synchronise(*behaviour);
        }
    }
    return added;
}

std::vector<Component*> SceneObject::Components() const
{
    std::vector<Component*> components;
    components.reserve(m_components.size());
    CopyComponents(components);
    return components;
}

// Destroyed components can still sit in m_components, so they are filtered out here. The buffer is
// appended to, not cleared.
void SceneObject::CopyComponents(std::vector<Component*>& out) const
{
    for (const std::unique_ptr<Component>& component : m_components) {
        if (!component->IsDestroyed()) {
            out.push_back(component.get());
        }
    }
}

// The registry is a friend and drives the destruction; once m_destroying is set, IsLive turns
// false and SetParent refuses the object.
void SceneObject::Destroy()
{
    Registry().QueueDestroy(*this);
}

void SceneObject::DestroyImmediate()
{
    Registry().DestroyNow(*this);
}

void SceneObject::SurviveSceneLoads()
{
    SceneManager::Instance().KeepAcrossLoads(*this);
}

}  // namespace Engine
