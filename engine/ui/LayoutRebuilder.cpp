/*
 * Maps a changed rectangle to the root whose layout must be redone, and keeps one pooled rebuilder
 * per root. Marks made at different depths of nested groups climb to the same root and so share
 * one pool entry, which is registered with the canvas rebuild registry. The pool owns the
 * rebuilders while the registry is given a reference, so the sweep leaves alone those still
 * pending. When the registry's layout stage arrives, Rebuild walks the root's tree with the input
 * and output helpers.
 */
#include "engine/ui/LayoutRebuilder.h"

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/SceneObject.h"
#include "engine/core/ScratchVector.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/LayoutController.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutItem.h"

namespace Engine::UI {

namespace {

std::map<const UiRect*, std::unique_ptr<LayoutRebuilder>>& Pool()
{
    static std::map<const UiRect*, std::unique_ptr<LayoutRebuilder>> pool;
    return pool;
}

// Two casts are needed because T may be an interface such as LayoutItem that is no Behaviour,
// while the enabled state lives on Behaviour. `typed` can be set even when the answer is false, so
// use it only after true.
template <typename T>
bool IsActive(Component& component, T*& typed)
{
    typed = dynamic_cast<T*>(&component);
    auto* behaviour = dynamic_cast<Behaviour*>(&component);
    return typed != nullptr && behaviour != nullptr && behaviour->IsActiveAndEnabled();
}

// The passes run layout code that may add or destroy components, so they walk a copy; the buffer
// is reused from pass to pass.
template <typename T>
void CollectActive(const SceneObject& object, std::vector<T*>& found)
{
    object.VisitComponents([&](Component& component) {
        if (T* typed = nullptr; IsActive(component, typed)) {
            found.push_back(typed);
        }
    });
}

bool HasGroup(const SceneObject& object)
{
    bool has = false;
    object.VisitComponents([&](Component& component) {
        LayoutGroup* group = nullptr;
        has = IsActive(component, group);
        // Stops at the first active group; visiting further would let a later component overwrite
        // `has` with false.
        return !has;
    });
    return has;
}

// Input passes: children before their parent, so a group sums finished child sizes.
void Inputs(Transform& at, bool horizontal)
{
    SceneObject& object = at.Owner();
    // An inactive object cuts off its whole subtree, so nothing below it is measured.
    if (!object.ActiveInHierarchy()) {
        return;
    }
    for (std::size_t i = 0; i < at.ChildCount(); ++i) {
        Inputs(*at.Child(i), horizontal);
    }
    ScratchVector<LayoutItem*> items;
    CollectActive(object, *items);
    for (LayoutItem* item : *items) {
        horizontal ? item->CalculateLayoutInputHorizontal() : item->CalculateLayoutInputVertical();
    }
}

// Output passes: the parent first, so children are placed in their final parent rectangle.
void Outputs(Transform& at, bool horizontal)
{
    SceneObject& object = at.Owner();
    if (!object.ActiveInHierarchy()) {
        return;
    }
    {
        // The inner block ends this buffer's life before the recursion, so a deep tree does not
        // hold one buffer per level.
        ScratchVector<LayoutController*> controllers;
        CollectActive(object, *controllers);
        for (LayoutController* controller : *controllers) {
            horizontal ? controller->SetLayoutHorizontal() : controller->SetLayoutVertical();
        }
    }
    for (std::size_t i = 0; i < at.ChildCount(); ++i) {
        Outputs(*at.Child(i), horizontal);
    }
}

void Sweep()
{
    // Erasing an entry destroys its rebuilder, which must not happen while the registry is working
    // through its rebuilds.
    if (CanvasRebuildRegistry::IsRebuilding()) {
        return;
    }
    auto& pool = Pool();
    for (auto it = pool.begin(); it != pool.end();) {
        if (!CanvasRebuildRegistry::IsLayoutPending(*it->second)) {
            it = pool.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace

LayoutRebuilder::LayoutRebuilder(UiRect& root) : m_root(&root), m_rootLife(root.LifeToken().Observe()) {}

LayoutRebuilder::~LayoutRebuilder() = default;

void LayoutRebuilder::MarkLayoutForRebuild(UiRect& rect)
{
    if (!rect.IsAttached() || rect.IsDestroyed()) {
        return;
    }
    UiRect* root = &rect;
    if (!rect.Owner().ActiveInHierarchy()) {
        // A rectangle that just went inactive leaves its parent's group: that group re-arranges.
        root = rect.ParentRectTransform();
        if (root == nullptr || !root->Owner().ActiveInHierarchy()) {
            return;
        }
    }
    // The climb ends at the first parent without an active group, even if a group sits higher up.
    // For an item in group A, inside group B, inside a plain panel, the root becomes B.
    for (UiRect* parent = root->ParentRectTransform(); parent != nullptr; parent = parent->ParentRectTransform()) {
        if (!HasGroup(parent->Owner())) {
            break;
        }
        root = parent;
    }
    auto& pool = Pool();
    auto found = pool.find(root);
    if (found != pool.end() && !found->second->IsElementAlive()) {
        // A new rectangle at the address of a destroyed one.
        if (!CanvasRebuildRegistry::IsRebuilding()) {
            pool.erase(found);
        }
        found = pool.end();
    }
    if (found == pool.end()) {
        Sweep();
        found = pool.emplace(root, std::make_unique<LayoutRebuilder>(*root)).first;
    }
    CanvasRebuildRegistry::RegisterForLayoutRebuild(*found->second);
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(UiRect& rect)
{
    if (!rect.IsAttached() || rect.IsDestroyed()) {
        return;
    }
    // This rebuilder lives on the stack and is neither pooled nor registered, so a mark already
    // pending for the same rectangle stays pending.
    LayoutRebuilder rebuilder(rect);
    rebuilder.Rebuild(CanvasRebuildStage::Layout);
}

std::size_t LayoutRebuilder::PooledCount()
{
    return Pool().size();
}

void LayoutRebuilder::Rebuild(CanvasRebuildStage stage)
{
    if (stage != CanvasRebuildStage::Layout || !IsElementAlive()) {
        return;
    }
    // The horizontal passes finish before the vertical ones start, so vertical sizes may depend on
    // final widths, as wrapped text does.
    Inputs(*m_root, true);
    Outputs(*m_root, true);
    Inputs(*m_root, false);
    Outputs(*m_root, false);
}

void LayoutRebuilder::LayoutComplete()
{
    // Finished rebuilders stay pooled until the next mark outside a rebuild sweeps them.
}

bool LayoutRebuilder::IsElementAlive() const
{
    return !m_rootLife.IsRevoked();
}

const Transform* LayoutRebuilder::ElementTransform() const
{
    // m_root is a plain pointer that may dangle once its rectangle is destroyed, so the life token
    // is checked before it is given out.
    return IsElementAlive() ? m_root : nullptr;
}

}  // namespace Engine::UI
