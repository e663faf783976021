/*
 * Runs a vertical list as pages, with one dedicated item each for the first and the last entry and
 * pooled items for those between. Init creates the two single items under an inactive holder;
 * InstantiateNextItem and RecycleItem then move items between the content and the holder or pool.
 * Each item carries its page index, and the active item nearest to the anchor decides the selected
 * page. That page is looked up again as the content moves, and a change is reported through
 * pageSelectedCallback. ScrollToPage animates towards a page with the base list's step logic.
 */
#include "udlib/ui/CPageVerticalLoopScrollRect.h"

#include <cctype>
#include <cmath>
#include <limits>

#include "cslib/utility/Format.h"
#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/ui/LayoutRebuilder.h"
#include "udlib/ui/CPageProperty.h"
#include "udlib/ui/CallbackGuard.h"

namespace UDLib::UI {

using Engine::SceneObject;
using Engine::UI::UiRect;

// Only the templates and the anchor are taken over here. The holder and the single items are not,
// so that a copy gets its own from Init rather than sharing them.
CPageVerticalLoopScrollRect::CPageVerticalLoopScrollRect(const CPageVerticalLoopScrollRect& other)
    : Engine::Cloneable<CPageVerticalLoopScrollRect, CVerticalLoopScrollRect>(other),
      itemTemplateTop(other.itemTemplateTop),
      itemTemplateBottom(other.itemTemplateBottom),
      pageScrollAnchor(other.pageScrollAnchor)
{
}

// Each reference the copy constructor takes over has to be remapped here as well, or a clone would
// go on pointing at the original's objects.
void CPageVerticalLoopScrollRect::RemapReferences(const Engine::CloneMap& map)
{
    CVerticalLoopScrollRect::RemapReferences(map);
    map.Remap(itemTemplateTop);
    map.Remap(itemTemplateBottom);
    map.Remap(pageScrollAnchor);
}

// Needs _topBottomCache to be set. The copy is made under that holder, and the source is then
// deactivated and parked as the last child of the holder's parent. A missing template gives null,
// which InstantiateNextItem reports when it needs the item.
SceneObject* CPageVerticalLoopScrollRect::MakeSingle(SceneObject* source)
{
    SceneObject* holder = _topBottomCache.Get();
    if (source == nullptr || holder == nullptr) {
        return nullptr;
    }
    SceneObject* single = SceneObject::Instantiate(*source, holder, false);
    SceneObject* parent = holder->Parent();
    source->SetActive(false);
    if (parent != nullptr) {
        source->SetParent(parent, false);
        // SetParent has already added the source, so ChildCount includes it and the last slot is
        // one less.
        source->SetSiblingIndex(parent->ChildCount() - 1);
    }
    return single;
}

void CPageVerticalLoopScrollRect::Init()
{
    CVerticalLoopScrollRect::Init();
    isPageScrollMode = true;
    UiRect* content = Content();
    // Init can run more than once; an existing holder means the single items have been dealt with.
    if (_topBottomCache.Get() != nullptr || content == nullptr || content->Owner().Parent() == nullptr) {
        return;
    }
    // The holder sits beside the content, not in it, because children of the content are counted
    // as entries.
    SceneObject& holder = content->Owner().Parent()->CreateChild("top_bottom_cache");
    holder.UseTransform<UiRect>();
    holder.SetActive(false);
    // Has to be assigned before the MakeSingle calls, which read it.
    _topBottomCache = Engine::ObjectRef<SceneObject>(&holder);
    _topItem = Engine::ObjectRef<SceneObject>(MakeSingle(itemTemplateTop.Get()));
    _bottomItem = Engine::ObjectRef<SceneObject>(MakeSingle(itemTemplateBottom.Get()));
}

// Replaces each run of digits that follows an underscore: "item_7(3)" with index 12 becomes
// "item_12(3)". Digits elsewhere, and underscores without a digit after them, stay.
std::string CPageVerticalLoopScrollRect::RenumberedName(const std::string& name, int index)
{
    std::string result;
    const std::string number = std::to_string(index);
    for (std::size_t i = 0; i < name.size();) {
        if (name[i] == '_' && i + 1 < name.size() && std::isdigit(static_cast<unsigned char>(name[i + 1]))) {
            result += '_';
            result += number;
            for (++i; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i) {
            }
        } else {
            result += name[i++];
        }
    }
    return result;
}

// Takes the item for an entry from one of three places: the single items for the first and last
// entry, a new copy of the template when the pool is empty, or else the pool's first child. Null
// means that nothing was added for the entry.
UiRect* CPageVerticalLoopScrollRect::InstantiateNextItem(int index)
{
    if (RootCache() == nullptr) {
        Init();
    }
    SceneObject* pool = RootCache();
    UiRect* content = Content();
    if (pool == nullptr || content == nullptr) {
        return nullptr;
    }
    SceneObject* item = nullptr;
    if (index == 0 || index == totalCount - 1) {
        // Index 0 is tested first, so a list with one page uses the top item.
        item = index == 0 ? _topItem.Get() : _bottomItem.Get();
        if (item == nullptr) {
            Engine::ConsoleLog::Error("CPageVerticalLoopScrollRect: entry {0} needs the {1} template", index,
                                      index == 0 ? "top" : "bottom");
            return nullptr;
        }
        if (item->Parent() == &content->Owner()) {
            // A single item cannot show two entries at once (a list of one page, or a refill in
            // progress); it is already bound.
            Engine::ConsoleLog::Error("CPageVerticalLoopScrollRect: entry {0} is already shown", index);
            return nullptr;
        }
        item->SetParent(&content->Owner(), false);
    } else if (pool->ChildCount() == 0) {
        SceneObject* source = itemTemplate.Get();
        if (source == nullptr) {
            Engine::ConsoleLog::Error("CLoopScrollRect: no item template for entry {0}", index);
            return nullptr;
        }
        item = SceneObject::Instantiate(*source, &content->Owner(), false);
        if (item == nullptr) {
            return nullptr;
        }
        // The name holds the entry and a running creation number, for example "item_7(3)".
        // RenumberedName later changes only the entry part, so a reused item can still be
        // recognized by its number.
        item->SetName(CSLib::Utility::Format("item_{1}({0})", _cacheIndex, index));
        ++_cacheIndex;
    } else {
        item = pool->Child(0);
        item->SetName(RenumberedName(item->Name(), index));
        item->SetParent(&content->Owner(), false);
    }
    // Tested after the item has moved to the content, because under an inactive holder it would
    // count as inactive whatever its own state.
    if (!item->ActiveInHierarchy()) {
        item->SetActive(true);
    }
    RefreshItem(*item, index);
    // In a reversed list pages count from the other end: of 5 entries, index 1 is page 3.
    FindComponent<CPageProperty>(*item, true)->pageIndex = reverseDirection ? totalCount - 1 - index : index;
    return dynamic_cast<UiRect*>(&item->GetTransform());
}

// Single items go back to their own holder. In the general pool they could be handed out for an
// entry in the middle.
void CPageVerticalLoopScrollRect::RecycleItem(SceneObject& item)
{
    if (RootCache() == nullptr) {
        Init();
    }
    const bool single = &item == _topItem.Get() || &item == _bottomItem.Get();
    SceneObject* holder = single ? _topBottomCache.Get() : RootCache();
    if (holder == nullptr) {
        return;
    }
    item.SetParent(holder, false);
    if (UiRect* content = Content()) {
        Engine::UI::LayoutRebuilder::MarkLayoutForRebuild(*content);
    }
    if (itemRecycleCallback) {
        ++m_callbackDepth;
        CallbackGuard::Run("CPageVerticalLoopScrollRect", "itemRecycleCallback", [&] { itemRecycleCallback(&item); });
        --m_callbackDepth;
    }
}

void CPageVerticalLoopScrollRect::RefreshItem(SceneObject& item, int index)
{
    InvokeItemUpdate(item, reverseDirection ? totalCount - index : index);
    // While no page is selected, each refreshed item triggers a new lookup.
    if (m_currentPage == -1) {
        RefreshSelectedPage();
    }
}

// Leaves `anchor` untouched when it returns false, so callers that ignore the result set it to
// zero beforehand. The local position is compared with InViewport results, which fits when the
// anchor point shares the content's parent.
bool CPageVerticalLoopScrollRect::AnchorPosition(glm::vec2& anchor) const
{
    const Engine::Transform* point = pageScrollAnchor.Get();
    if (point == nullptr) {
        return false;
    }
    anchor = glm::vec2(point->LocalPosition());
    return true;
}

// Expresses the item's position in the space of the content's parent; without a parent the world
// position is used as it is.
glm::vec2 CPageVerticalLoopScrollRect::InViewport(const SceneObject& item) const
{
    const UiRect* content = Content();
    const Engine::Transform* space = content != nullptr && content->Owner().Parent() != nullptr
                                         ? &content->Owner().Parent()->GetTransform()
                                         : nullptr;
    const glm::vec3 world = item.GetTransform().Position();
    return glm::vec2(space != nullptr ? space->InverseTransformPoint(world) : world);
}

// Compares distances in both axes. On a tie the earlier child wins, as only a smaller distance
// replaces the best. Without an anchor, an active child or a CPageProperty the result is -1.
int CPageVerticalLoopScrollRect::GetSelectedPage()
{
    UiRect* content = Content();
    glm::vec2 anchor(0.0f);
    if (content == nullptr || !AnchorPosition(anchor)) {
        return -1;
    }
    const SceneObject* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    const SceneObject& holder = content->Owner();
    for (std::size_t i = 0; i < holder.ChildCount(); ++i) {
        const SceneObject* child = holder.Child(i);
        if (!child->ActiveInHierarchy()) {
            continue;
        }
        const float distance = glm::length(InViewport(*child) - anchor);
        if (distance < best) {
            best = distance;
            nearest = child;
        }
    }
    const CPageProperty* property = nearest != nullptr ? nearest->GetComponent<CPageProperty>() : nullptr;
    return property != nullptr ? property->pageIndex : -1;
}

void CPageVerticalLoopScrollRect::RefreshSelectedPage()
{
    const int page = GetSelectedPage();
    if (page == m_currentPage) {
        return;
    }
    // The callback runs before m_currentPage changes, so the old page is still stored during the
    // call. It can also receive -1, when no page is found.
    if (pageSelectedCallback) {
        ++m_callbackDepth;
        CallbackGuard::Run("CPageVerticalLoopScrollRect", "pageSelectedCallback", [&] { pageSelectedCallback(page); });
        --m_callbackDepth;
    }
    m_currentPage = page;
}

// Gives the vertical move that brings the nearest active item onto the anchor: with the anchor at
// -50 and the item at -80 it is 30. Only y counts here, unlike in GetSelectedPage. An unrestricted
// list gets no move.
glm::vec2 CPageVerticalLoopScrollRect::GetPageStopPosition()
{
    if (GetMovementType() == MovementType::Unrestricted) {
        return glm::vec2(0.0f);
    }
    glm::vec2 anchor(0.0f);
    AnchorPosition(anchor);
    UiRect* content = Content();
    if (content == nullptr) {
        return glm::vec2(0.0f, anchor.y);
    }
    float nearestY = 0.0f;
    float best = std::numeric_limits<float>::infinity();
    const SceneObject& holder = content->Owner();
    for (std::size_t i = 0; i < holder.ChildCount(); ++i) {
        const SceneObject* child = holder.Child(i);
        if (!child->ActiveInHierarchy()) {
            continue;
        }
        const float y = InViewport(*child).y;
        if (std::fabs(y - anchor.y) < best) {
            best = std::fabs(y - anchor.y);
            nearestY = y;
        }
    }
    return glm::vec2(0.0f, anchor.y - nearestY);
}

void CPageVerticalLoopScrollRect::SetContentAnchoredPosition(const glm::vec2& position)
{
    glm::vec2 target = position;
    if (IsNegligibleMove(target, 1)) {
        return;
    }
    // The lookup comes before the position is applied, so it reflects where the content stood
    // before this move.
    RefreshSelectedPage();
    CLoopScrollRect::SetContentAnchoredPosition(target);
}

// Invalid arguments are ignored without a warning, but isDragScroll is cleared even then.
void CPageVerticalLoopScrollRect::ScrollToPage(int index, float speed)
{
    isDragScroll = false;
    if (index < 0 || index >= totalCount || !(speed > 0.0f)) {
        return;
    }
    StopAllRoutines();
    StartRoutine(ScrollToPageRoutine(index, speed));
}

// Follows the same steps as ScrollToCellRoutine, except that a drag ends the scroll instead of
// pausing it, and that the entry's centre is brought to the anchor rather than its edge to the
// viewport's.
Engine::Routine CPageVerticalLoopScrollRect::ScrollToPageRoutine(int index, float speed)
{
    _isScrollingToCell = true;
    isDragPageIn = false;
    co_await Engine::NextFrame();
    bool finished = false;
    while (!finished && !m_dragging) {
        const float step = Engine::Time::DeltaTime() * speed;
        float move = 0.0f;
        if (index < itemTypeStart) {
            move = -step;
        } else if (index >= itemTypeEnd) {
            move = step;
        } else {
            RefreshViewBounds();
            glm::vec2 anchor(0.0f);
            AnchorPosition(anchor);
            const Engine::Bounds item = GetBounds4Item(index);
            // With the anchor at -100, the centre at -340 and a padding of 10 the offset is 230, a
            // forward move.
            const float offset = anchor.y - item.center.y - static_cast<float>(contentPadding());
            move = StepTowardsOffset(offset, step, finished);
        }
        if (move != 0.0f) {
            ShiftContent(move);
        }
        if (!finished) {
            co_await Engine::NextFrame();
        }
    }
    // Reached after a drag as well as after arrival, so the scrolling flag is cleared in both
    // cases.
    StopMovement();
    UpdatePrevData();
    _isScrollingToCell = false;
    // The last move may have changed the nearest item, so the page is looked up once more.
    RefreshSelectedPage();
}

}  // namespace UDLib::UI
