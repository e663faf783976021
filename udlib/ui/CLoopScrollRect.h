#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "cslib/utility/Event.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/StandardScrollView.h"
#include "engine/ui/UiRect.h"
#include "engine/world/Bounds.h"
#include "udlib/ui/LoopScrollCallbacks.h"

namespace UDLib::UI {

// The base of the recycling lists: a scroll view over `totalCount` entries that keeps only the
// items that cover the viewport plus `threshold` on each side alive. Items leaving the view go to
// a hidden pool ("root_cache", beside the content) and come back for entries scrolling in; the
// game code fills an item each time it is bound (itemUpdateCallback). The movement is the
// standard scroll view's (drag, wheel, elastic edges, inertia, scrollbars) with a scaled rubber
// band, a list-wide normalized position and an optional page snap.
//
//   auto& list = listObject.AddComponent<UDLib::UI::CVerticalLoopScrollRect>();   // wires its children
//   list.itemUpdateCallback = UDLib::UI::CallBackFunction(this, &Screen::FillRow);
//   list.totalCount = 1000;
//   list.RefillCells();
//
// The orientation (item length, the mapping of a length to an offset, the item-update edges)
// comes from the subclass. Invariant: the children of the content, in sibling order, are bound to
// entries itemTypeStart .. itemTypeEnd - 1; every item is a child of the content or of the pool.
// Sections of the implementation: CLoopScrollRect.cpp (settings, layout values, items and lines),
// CLoopScrollRectFill.cpp (refill and refresh), CLoopScrollRectMovement.cpp (bounds, frame step,
// input, scrollbars), CLoopScrollRectPositioning.cpp (scroll to an entry, focus).
class CLoopScrollRect : public Engine::UI::StandardScrollView {
public:
    using MovementType = Engine::UI::MovementType;
    using ScrollbarVisibility = Engine::UI::ScrollbarVisibility;
    using ScrollRectEvent = CSLib::Utility::Event<glm::vec2>;

    CLoopScrollRect();
    CLoopScrollRect(const CLoopScrollRect& other);
    ~CLoopScrollRect() override;

    // ---- editor fields and the game code's settings ----
    Engine::ObjectRef<Engine::SceneObject> itemTemplate;
    std::vector<Engine::ObjectRef<Engine::SceneObject>> itemTemplates;
    bool isPageScrollMode = false;
    float pageScrollDuration = 3.0f;
    CallBackFunction itemUpdateCallback;
    RecycleBackFunction itemRecycleCallback;
    SelectBackFunction itemSelectCallback;
    PageBackFunction pageSelectedCallback;
    // A negative count means unbounded in both directions.
    int totalCount = 0;
    bool reverseDirection = false;
    // False forces that scrollbar's handle size to 0.
    bool m_IsVerticalScrollbarRect = true;
    bool m_IsHorizontalScrollbarRect = true;

    // ---- state (read by game code and subclasses) ----
    bool isPageScrolling = false;
    bool isPageFinished = true;
    glm::vec2 pageStopPosition{0.0f};
    float pageScrollTime = 0.0f;
    bool isDragScroll = false;
    bool isDragPageIn = false;
    int _cacheIndex = 0;
    // Extra margin before items are deleted: 1.5 x the longest line seen; only grows.
    float threshold = 0.0f;
    int itemTypeStart = 0;
    int itemTypeEnd = 0;
    int directionSign = 0;
    float lastDistanceForPageStop = 0.0f;

    float rubberScale() const { return m_settings.rubberScale; }
    void SetRubberScale(float scale) { m_settings.rubberScale = scale; }
    float FlexibleWidth() const override { return m_flexibleWidth; }
    float flexibleWidth() const { return m_flexibleWidth; }
    void SetFlexibleWidth(float width) { m_flexibleWidth = width; }
    bool Dragging() const { return m_dragging; }
    const glm::vec2& PrevPosition() const { return m_prevPosition; }
    void SetPrevPosition(const glm::vec2& position) { m_prevPosition = position; }
    const glm::vec2& ContentStartPosition() const { return m_contentStartPosition; }
    void SetContentStartPosition(const glm::vec2& position) { m_contentStartPosition = position; }
    int FocusTarget() const { return m_FocusTo; }
    // The pool; null before Init.
    Engine::SceneObject* RootCache() const { return _rootCache.Get(); }
    bool IsScrollingToCell() const { return _isScrollingToCell; }

    // ---- building and refreshing the items ----
    // Rebuilds the items so that entry `offset` comes first, filling `viewprotSize` units (the
    // viewport's length when 0 or less); the content returns to the start of its axis.
    virtual void RefillCells(int offset = 0, int viewprotSize = 0);
    // Rebuilds the items from the end, `offset` entries before the last; the last entry ends at
    // the viewport's far edge.
    void RefillCellsFromEnd(int offset = 0);
    // Rebinds the existing items from entry `index` (-1: itemTypeStart), creating items until
    // entry `endIndex` is bound.
    void RefreshCells(int index = -1, int endIndex = 0);
    // Rebinds the existing items from itemTypeStart, recycling those past the end.
    void RefreshCellsAtStart();
    // Changes totalCount (-1 keeps it) and updates the items: refilled from the end (toEnd),
    // refocused on the first entry shown (conType), or rebound in place.
    virtual void RefreshCount(int count = -1, bool toEnd = false, bool conType = false);
    // Pools every item; no entries.
    void ClearCells();
    // Forgets the cached items-per-line count, so it is read again from the content.
    void ResetData() { m_ContentConstraintCount = 0; }

    template <typename T>
    static T* FindComponent(Engine::SceneObject& object, bool add)
    {
        T* found = object.GetComponent<T>();
        if (found == nullptr && add) {
            found = &object.AddComponent<T>();
        }
        return found;
    }

    // ---- positioning ----
    // Scrolls at `speed` units per second until entry `index` is at the viewport's start edge;
    // it pauses while the list is dragged.
    void SrollToCell(int index, float speed);
    // Rebuilds the items so that entry `index` is first, without animation (vertical lists).
    void FocusTo(int index);
    // Places entry `index` at the start edge without animation; while the list's object is
    // inactive the request waits for the next enable.
    virtual void FocusToIndex(int index);

    // ---- the list's own sense of scrolling ----
    float HorizontalNormalizedPosition() override;
    float VerticalNormalizedPosition() override;
    void SetNormalizedPosition(float value, Engine::UI::RectAxis axis) override;
    using StandardScrollView::SetNormalizedPosition;
    Engine::Bounds GetBounds4Item(int index);

    void OnDragBegan(Engine::UI::PointerEvent& event) override;
    void OnDragEnded(Engine::UI::PointerEvent& event) override;

    void RemapReferences(const Engine::CloneMap& map) override;

protected:
    // Item length along the scroll axis, spacing included; `item` may be null (grid cell size).
    virtual float GetSize(Engine::UI::UiRect* item) = 0;
    // The scroll-axis component of a vector.
    virtual float GetDimension(const glm::vec2& vector) = 0;
    // The content offset for a length along the scroll axis.
    virtual glm::vec2 GetVector(float value) = 0;
    // Creates and deletes lines so that the items cover the view; true when items changed.
    virtual bool UpdateItems(const Engine::Bounds& viewBounds, const Engine::Bounds& contentBounds);
    // Creates the pool once and parks the template beside the content.
    virtual void Init();
    virtual void RecycleItem(Engine::SceneObject& item);
    // Binds `item` to entry `index` through itemUpdateCallback.
    virtual void RefreshItem(Engine::SceneObject& item, int index);
    // The item for entry `index`, under the content (last child); null when none can be made.
    virtual Engine::UI::UiRect* InstantiateNextItem(int index);
    virtual glm::vec2 GetPageStopPosition() { return glm::vec2(0.0f); }
    virtual void UpdateBounds(bool updateItems);
    using StandardScrollView::UpdateBounds;

    void SetContentAnchoredPosition(const glm::vec2& position) override;
    void LateUpdate() override;
    void UpdateScrollbars(const glm::vec2& offset) override;
    // The scrollbars take the normalized positions; their handles keep their sizes.
    void UpdateScrollbarValues();
    void UpdateScrollbarVisibility() override;
    void Start() override;
    void OnEnable() override;

    // Layout values read lazily from the content's layout components.
    float contentSpacing();
    int contentPadding();
    int contentConstraintCount();

    // One line at an edge; the length added or removed, or 0.
    float NewItemAtStart();
    float NewItemAtEnd();
    float DeleteItemAtStart();
    float DeleteItemAtEnd();

    // The four edges of the view and of the content along the list's direction, measured so
    // that they grow towards the list's end.
    struct AxisEdges {
        float viewStart;
        float viewEnd;
        float contentStart;
        float contentEnd;
    };
    // The item-update loop of both orientations.
    bool UpdateItemsAlong(const AxisEdges& edges);
    // A move of the content on the list's axis that the list ignores (below 0.01), after holding
    // a disabled axis; `position` is adjusted in place.
    bool IsNegligibleMove(glm::vec2& position, int axis) const;
    // Moves the content by `move` along the list, and the drag and inertia references with it.
    void ShiftContent(float move);
    // The move of one scroll-to-entry frame towards `offset`, or a finish: false when the list's
    // far end is already in view, or once the offset is reached within `step`.
    float StepTowardsOffset(float offset, float step, bool& finished);
    void RefreshViewBounds();
    // The item-update callback, its failures logged.
    void InvokeItemUpdate(Engine::SceneObject& item, int index);
    // The rectangle of the content's first child, or of the item template.
    Engine::UI::UiRect* SampleItem() const;
    // GetSize with a size that is not a number counted as 0.
    float MeasuredSize(Engine::UI::UiRect* item);
    // Refuses (with an error) structural changes made from inside an item callback.
    bool InCallback(const char* operation) const;
    void RecycleAllChildren();
    std::pair<int, Engine::SceneObject*> GetItemTemplate(const std::optional<std::string>& name) const;

    float m_ContentSpacing = -1.0f;
    Engine::ObjectRef<Engine::UI::GridLayoutGroup> m_GridLayout;
    int m_ContentPadding = -1;
    int m_ContentConstraintCount = 0;
    int m_FocusTo = -1;
    Engine::ObjectRef<Engine::SceneObject> _rootCache;
    bool _isScrollingToCell = false;
    float m_flexibleWidth = -1.0f;
    // Depth of item callbacks running now.
    int m_callbackDepth = 0;

private:
    Engine::Routine ScrollToCellRoutine(int index, float speed);
    Engine::Routine FocusToIndexImplement(int index);
    std::optional<std::string> SelectTemplateName(int index);
    bool IsMoving() const;
    bool IsScrollbarHeld() const;
    void MarkContentLayout();
};

}  // namespace UDLib::UI
