/*
 * Docks the visuals of a recycling list's items on fixed screen slots and keeps an entry counter.
 * An item's first child is recorded when the item is first refreshed; after the base's frame step
 * the item's x is compared with four markers and the recorded child is reparented to a slot or
 * back. Recycling first brings a docked child home, so item and visual enter the pool together.
 * The hand-over reads item positions, so pending layout has to be rebuilt before it measures.
 */
#include "udlib/ui/CFormationLoopScrollRect.h"

#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"

namespace UDLib::UI {

using Engine::SceneObject;
using Engine::Transform;

// The visual records and the counter label are not copied: a copy records its own items as they
// are refreshed and looks up its label in OnCreate.
CFormationLoopScrollRect::CFormationLoopScrollRect(const CFormationLoopScrollRect& other)
    : Engine::Cloneable<CFormationLoopScrollRect, CHorizontalLoopScrollRect>(other),
      ItemFormation(other.ItemFormation),
      showHandleRectNum(other.showHandleRectNum),
      firstObj(other.firstObj),
      firstObj2Vec(other.firstObj2Vec),
      firstObj2(other.firstObj2),
      lastObj(other.lastObj),
      lastObj2Vec(other.lastObj2Vec),
      lastObj2(other.lastObj2),
      m_isDragOut(other.m_isDragOut)
{
}

void CFormationLoopScrollRect::RemapReferences(const Engine::CloneMap& map)
{
    CHorizontalLoopScrollRect::RemapReferences(map);
    map.Remap(ItemFormation);
    for (Engine::ObjectRef<Transform>* marker :
         {&firstObj, &firstObj2Vec, &firstObj2, &lastObj, &lastObj2Vec, &lastObj2}) {
        map.Remap(*marker);
    }
}

void CFormationLoopScrollRect::OnCreate()
{
    CHorizontalLoopScrollRect::OnCreate();
    // Done after the base's OnCreate, so a set ItemFormation wins over the template chosen by
    // then.
    if (SceneObject* formation = ItemFormation.Get()) {
        itemTemplate = Engine::ObjectRef<SceneObject>(formation);
    }
    if (Engine::UI::StandardScrollbar* bar = HorizontalScrollbar()) {
        // Without a scrollbar or a "num" child the label stays null, and UpdateCounter then leaves
        // the bar alone as well.
        if (SceneObject* num = bar->Owner().FindChild("num")) {
            _hscrollbarNum = Engine::ObjectRef<Engine::UI::UiText>(num->GetComponent<Engine::UI::UiText>());
        }
    }
}

// ---- visuals ----

const CFormationLoopScrollRect::Visual* CFormationLoopScrollRect::FindVisual(const SceneObject& item) const
{
    auto found = m_itemDic.find(&item);
    // A stale entry reads as not found, which lets Record overwrite it when a new item lives at
    // the same address.
    if (found == m_itemDic.end() || found->second.item.Get() != &item) {
        return nullptr;
    }
    return &found->second;
}

Transform* CFormationLoopScrollRect::GetChildTransform(const Transform* item) const
{
    if (item == nullptr) {
        return nullptr;
    }
    const Visual* entry = FindVisual(item->Owner());
    return entry != nullptr ? entry->visual.Get() : nullptr;
}

void CFormationLoopScrollRect::Record(SceneObject& item)
{
    if (FindVisual(item) != nullptr) {
        return;
    }
    // Entries of destroyed items would otherwise pile up for as long as the list lives.
    if (m_itemDic.size() >= 64 && m_itemDic.size() % 64 == 0) {
        // The sweep runs when a new item arrives at 64, 128, 192 and so on entries, which spares
        // the other insertions a walk over the whole map.
        std::erase_if(m_itemDic, [](const auto& entry) { return entry.second.item.Get() != entry.first; });
    }
    // The child must be noted before any hand-over, because a docked item has no child left to
    // find. The early return above keeps this first record when the item is refreshed again.
    Transform* visual = item.ChildCount() > 0 ? &item.Child(0)->GetTransform() : nullptr;
    if (visual == nullptr) {
        Engine::ConsoleLog::Error("CFormationLoopScrollRect: item \"{0}\" has no child to show in the formation slots",
                                  item.Name());
    }
    // An item without a child is recorded too, with a null visual, so its error is logged once and
    // not at each refresh.
    m_itemDic[&item] = Visual{Engine::ObjectRef<SceneObject>(&item), Engine::ObjectRef<Transform>(visual)};
}

void CFormationLoopScrollRect::CustomSetParent(const Transform* item, Transform* slot)
{
    Transform* visual = GetChildTransform(item);
    if (visual == nullptr) {
        return;
    }
    Transform& target = slot != nullptr ? *slot : item->Owner().GetTransform();
    // The visual is centred on its new parent only when SetParent reports success; otherwise its
    // position is left untouched.
    if (visual->SetParent(&target, true)) {
        visual->SetLocalPosition(glm::vec3(0.0f));
    }
}

void CFormationLoopScrollRect::RefreshItem(SceneObject& item, int index)
{
    // The base runs the update callback first, so a child which that callback adds to an empty
    // item can still be recorded.
    CHorizontalLoopScrollRect::RefreshItem(item, index);
    Record(item);
}

void CFormationLoopScrollRect::RecycleItem(SceneObject& item)
{
    // A docked visual goes into the pool with its item, not left behind on a slot.
    if (item.ChildCount() == 0) {
        CustomSetParent(&item.GetTransform(), nullptr);
    }
    // Comes after the visual's return, so the recycle callback already sees the item complete.
    CHorizontalLoopScrollRect::RecycleItem(item);
}

// ---- the frame ----

void CFormationLoopScrollRect::LateUpdate()
{
    // The base step may scroll and recycle, so the visuals are placed after it, from this frame's
    // items. The counter is refreshed even while a drag-out suspends the hand-over.
    CHorizontalLoopScrollRect::LateUpdate();
    if (!m_isDragOut) {
        HandOverVisuals();
    }
    UpdateCounter();
}

bool CFormationLoopScrollRect::SlotsComplete()
{
    const bool complete = firstObj && firstObj2Vec && firstObj2 && lastObj && lastObj2Vec && lastObj2;
    if (!complete && !m_reportedMissingSlots) {
        Engine::ConsoleLog::Error(
            "CFormationLoopScrollRect: firstObj, firstObj2Vec, firstObj2, lastObj, lastObj2Vec and lastObj2 must all "
            "be set; the visuals stay on their items until they are");
    }
    // Remembers the incomplete state so the error appears once, not every frame; completing the
    // slots arms it again.
    m_reportedMissingSlots = !complete;
    return complete;
}

void CFormationLoopScrollRect::HandOverVisuals()
{
    Engine::UI::UiRect* content = Content();
    if (content == nullptr || !SlotsComplete()) {
        return;
    }
    // Items made or moved this frame are placed only at the canvas rebuild after this step; they
    // would all be measured at the content's start (a refill docks every visual on one slot).
    if (Engine::UI::CanvasRebuildRegistry::PendingLayoutCount() > 0 &&
        !Engine::UI::CanvasRebuildRegistry::IsRebuilding()) {
        Engine::UI::CanvasRebuildRegistry::ForceUpdateCanvases();
    }
    // World positions are compared because the markers and the items need not share a parent.
    const float firstX = firstObj->Position().x;
    const float firstFarX = firstObj2Vec->Position().x;
    const float lastX = lastObj->Position().x;
    const float lastFarX = lastObj2Vec->Position().x;
    // Only visuals move, never the content's children, so the walk needs no copy of them.
    const SceneObject& holder = content->Owner();
    for (std::size_t i = 0; i < holder.ChildCount(); ++i) {
        _contentFirstTf = &holder.Child(i)->GetTransform();
        const float x = _contentFirstTf->Position().x;
        // With firstObj at x 100 and firstObj2Vec at -50, an item at 40 docks on firstObj and one
        // at -80 on firstObj2. An item exactly on a marker counts as past it. The left side is
        // tested first, so it wins if the markers overlap.
        if (x <= firstX) {
            CustomSetParent(_contentFirstTf, x <= firstFarX ? firstObj2.Get() : firstObj.Get());
        } else if (x >= lastX) {
            CustomSetParent(_contentFirstTf, x >= lastFarX ? lastObj2.Get() : lastObj.Get());
        } else if (_contentFirstTf->ChildCount() == 0) {
            // No child means the visual is away on a slot; the test spares items that already hold
            // theirs a reparenting every frame.
            CustomSetParent(_contentFirstTf, nullptr);
        }
    }
    // Cleared so that no pointer to an item outlives the walk, since the item may be destroyed
    // later.
    _contentFirstTf = nullptr;
}

void CFormationLoopScrollRect::UpdateCounter()
{
    Engine::UI::UiText* label = _hscrollbarNum.Get();
    Engine::UI::StandardScrollbar* bar = HorizontalScrollbar();
    if (label == nullptr || bar == nullptr) {
        return;
    }
    SceneObject& barObject = bar->Owner();
    SceneObject* handle = bar->HandleRect() != nullptr ? &bar->HandleRect()->Owner() : nullptr;
    // An empty list hides the whole bar, and with it the label, which is the bar's child.
    if (totalCount == 0) {
        if (barObject.ActiveSelf()) {
            barObject.SetActive(false);
        }
        return;
    }
    if (!barObject.ActiveSelf()) {
        barObject.SetActive(true);
    }
    // With the limit at 9, a list of 9 entries hides the handle and blanks the label. A list of 12
    // at value 0.5 shows "5/10", because the count passed on is 12 - 2.
    const bool few = totalCount <= showHandleRectNum;
    // The two being equal means the handle is in the wrong state; SetActive is called just for
    // that change.
    if (handle != nullptr && handle->ActiveSelf() == few) {
        handle->SetActive(!few);
    }
    // The two entries the counter leaves out belong to the game's screens.
    label->SetText(few ? std::string() : CounterText(bar->Value(), totalCount - 2));
}

void CFormationLoopScrollRect::UpdateScrollbars(const glm::vec2& /*offset*/)
{
    UpdateScrollbarValues();
}

}  // namespace UDLib::UI
