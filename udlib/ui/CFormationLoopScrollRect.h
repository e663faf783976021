#pragma once

#include <unordered_map>

#include "engine/core/Component.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/Transform.h"
#include "udlib/ui/CHorizontalLoopScrollRect.h"

namespace Engine::UI {
class UiText;
}

namespace UDLib::UI {

// A horizontal recycling list whose items near the two ends hand their visual (each item's first
// child) over to fixed slots of the screen: an item left of `firstObj` docks its visual on
// `firstObj`, or on `firstObj2` once it is left of `firstObj2Vec`; on the right `lastObj`,
// `lastObj2Vec` and `lastObj2` likewise; an item in between takes its visual back. The horizontal
// scrollbar's child "num" shows an "n/m" counter (hidden with its handle up to
// `showHandleRectNum` entries). The scrollbars only take the normalized positions.
//
//   formation.firstObj = leftSlot; ... ; formation.lastObj2 = farRightSlot;   // all six, from the editor
//   formation.totalCount = 12; formation.RefillCells();
//   formation.SetIsDragOut(true);    // while the game drags a visual out: every visual stays put
class CFormationLoopScrollRect : public Engine::Cloneable<CFormationLoopScrollRect, CHorizontalLoopScrollRect> {
public:
    CFormationLoopScrollRect() = default;
    CFormationLoopScrollRect(const CFormationLoopScrollRect& other);

    // ---- editor fields ----
    // Replaces the item template at creation when set.
    Engine::ObjectRef<Engine::SceneObject> ItemFormation;
    // Up to this many entries the scrollbar's handle and the counter are hidden.
    int showHandleRectNum = 9;
    Engine::ObjectRef<Engine::Transform> firstObj;
    Engine::ObjectRef<Engine::Transform> firstObj2Vec;
    Engine::ObjectRef<Engine::Transform> firstObj2;
    Engine::ObjectRef<Engine::Transform> lastObj;
    Engine::ObjectRef<Engine::Transform> lastObj2Vec;
    Engine::ObjectRef<Engine::Transform> lastObj2;

    // While set the hand-over is suspended: every visual stays where it is.
    bool IsDragOut() const { return m_isDragOut; }
    void SetIsDragOut(bool dragOut) { m_isDragOut = dragOut; }
    // The visual recorded for `item` when it was first bound, or null.
    Engine::Transform* GetChildTransform(const Engine::Transform* item) const;
    // Moves the item's visual onto `slot` (null: back onto the item itself), keeping its world
    // rotation and scale and sitting exactly on it. Nothing for an item without a recorded visual.
    void CustomSetParent(const Engine::Transform* item, Engine::Transform* slot);
    // The counter label found at creation (the horizontal scrollbar's child "num"), or null.
    Engine::UI::UiText* CounterLabel() const { return _hscrollbarNum.Get(); }

    void RemapReferences(const Engine::CloneMap& map) override;

protected:
    void OnCreate() override;
    void RefreshItem(Engine::SceneObject& item, int index) override;
    void RecycleItem(Engine::SceneObject& item) override;
    void LateUpdate() override;
    void UpdateScrollbars(const glm::vec2& offset) override;

    // Scratch: the item being examined by the hand-over.
    Engine::Transform* _contentFirstTf = nullptr;
    Engine::ObjectRef<Engine::UI::UiText> _hscrollbarNum;
    bool m_isDragOut = false;

private:
    // An item and its visual; the item's reference tells a live entry from one whose item was
    // destroyed (and whose address may have been reused).
    struct Visual {
        Engine::ObjectRef<Engine::SceneObject> item;
        Engine::ObjectRef<Engine::Transform> visual;
    };
    const Visual* FindVisual(const Engine::SceneObject& item) const;
    void Record(Engine::SceneObject& item);
    void HandOverVisuals();
    bool SlotsComplete();
    void UpdateCounter();

    // Each item's visual, keyed by the item.
    std::unordered_map<const Engine::SceneObject*, Visual> m_itemDic;
    bool m_reportedMissingSlots = false;
};

}  // namespace UDLib::UI
