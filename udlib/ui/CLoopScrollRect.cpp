/*
 * Shows a long list with few objects: lines that leave the view go to a pool, and lines that enter
 * it are taken from there or instantiated. A subclass passes the box edges to UpdateItemsAlong,
 * which calls the four line operations. These keep the range from itemTypeStart up to, but not
 * including, itemTypeEnd in step with the content's children, and ShiftContent offsets the content
 * so the remaining items hold their place. Callbacks run under a depth counter, by which
 * InCallback refuses operations started from inside them. The pool must exist before items move,
 * so the methods that need it call Init themselves.
 */
#include "udlib/ui/CLoopScrollRect.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/LayoutRebuilder.h"
#include "engine/ui/LinearLayoutGroup.h"
#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiEventSystem.h"
#include "udlib/ui/CallbackGuard.h"

namespace UDLib::UI {

using Engine::ConsoleLog;
using Engine::SceneObject;
using Engine::UI::UiRect;

namespace {

// Null for a missing object and also for one whose transform is not a rectangle.
UiRect* RectOf(SceneObject* object)
{
    return object != nullptr ? dynamic_cast<UiRect*>(&object->GetTransform()) : nullptr;
}

}  // namespace

CLoopScrollRect::CLoopScrollRect()
{
    // The list takes no part in its parent's layout except for a flexible width it may be given.
}

// The pool reference and the measured layout values are not in this list, so a copy starts without
// them and makes its own pool when it first needs one.
CLoopScrollRect::CLoopScrollRect(const CLoopScrollRect& other)
    : StandardScrollView(other),
      itemTemplate(other.itemTemplate),
      itemTemplates(other.itemTemplates),
      isPageScrollMode(other.isPageScrollMode),
      pageScrollDuration(other.pageScrollDuration),
      totalCount(other.totalCount),
      reverseDirection(other.reverseDirection),
      m_IsVerticalScrollbarRect(other.m_IsVerticalScrollbarRect),
      m_IsHorizontalScrollbarRect(other.m_IsHorizontalScrollbarRect),
      directionSign(other.directionSign),
      m_flexibleWidth(other.m_flexibleWidth)
{
}

CLoopScrollRect::~CLoopScrollRect() = default;

void CLoopScrollRect::RemapReferences(const Engine::CloneMap& map)
{
    StandardScrollView::RemapReferences(map);
    map.Remap(itemTemplate);
    for (Engine::ObjectRef<SceneObject>& entry : itemTemplates) {
        map.Remap(entry);
    }
}

// ---- layout values ----

float CLoopScrollRect::contentSpacing()
{
    // A negative value means not measured yet. Once measured, the spacing is reused, so a later
    // change to the layout group is not picked up while the cache holds.
    if (m_ContentSpacing >= 0.0f) {
        return m_ContentSpacing;
    }
    // Zero is stored first, so content without a layout group also counts as measured.
    m_ContentSpacing = 0.0f;
    if (UiRect* content = Content()) {
        if (auto* linear = content->Owner().GetComponent<Engine::UI::LinearLayoutGroup>()) {
            m_ContentSpacing = linear->Spacing();
        }
        // Stored as a side effect for GetSize, which has to call this method before it reads the
        // grid.
        m_GridLayout = content->Owner().GetComponent<Engine::UI::GridLayoutGroup>();
        if (Engine::UI::GridLayoutGroup* grid = m_GridLayout.Get()) {
            // GetDimension may negate: in the horizontal list a grid spacing of 10 comes back as
            // -10. Without fabs the negative result would also look like an unmeasured cache.
            m_ContentSpacing = std::fabs(GetDimension(grid->Spacing()));
        }
    }
    return m_ContentSpacing;
}

int CLoopScrollRect::contentPadding()
{
    if (m_ContentPadding >= 0) {
        return m_ContentPadding;
    }
    m_ContentPadding = 0;
    if (UiRect* content = Content()) {
        if (auto* group = content->Owner().GetComponent<Engine::UI::LayoutGroup>()) {
            // Takes the padding on the side where the list starts.
            m_ContentPadding = Horizontal() ? group->Padding().left : group->Padding().top;
        }
    }
    return m_ContentPadding;
}

int CLoopScrollRect::contentConstraintCount()
{
    if (m_ContentConstraintCount > 0) {
        return m_ContentConstraintCount;
    }
    // Without a grid a line is one item, which makes the line arithmetic below work for plain
    // lists too.
    m_ContentConstraintCount = 1;
    if (UiRect* content = Content()) {
        if (auto* grid = content->Owner().GetComponent<Engine::UI::GridLayoutGroup>()) {
            // A line of no items would divide by zero in every line operation.
            m_ContentConstraintCount = std::max(1, grid->ConstraintCount());
        }
    }
    return m_ContentConstraintCount;
}

// ---- pool and items ----

void CLoopScrollRect::Init()
{
    UiRect* content = Content();
    // Makes repeated calls harmless to an existing pool: Start and the item methods may all come
    // here, and the pool is created once.
    if (_rootCache.Get() == nullptr && content != nullptr) {
        SceneObject* holder = content->Owner().Parent();
        if (holder != nullptr) {
            SceneObject& pool = holder->CreateChild("root_cache");
            // RecycleItem does not deactivate items, so the pool sits far off to the side to keep
            // them out of the view.
            pool.UseTransform<UiRect>().SetLocalPosition(glm::vec3(10000.0f, 0.0f, 0.0f));
            _rootCache = Engine::ObjectRef<SceneObject>(&pool);
            if (SceneObject* source = itemTemplate.Get()) {
                // The template becomes an inactive sibling of the content. It must not stay among
                // the content's children, which are counted as list entries.
                source->SetActive(false);
                source->SetParent(holder, false);
                source->SetSiblingIndex(holder->ChildCount() - 1);
            }
        } else {
            ConsoleLog::Error("CLoopScrollRect: the content has no parent to hold the item pool");
        }
    }
    m_FocusTo = -1;
}

void CLoopScrollRect::Start()
{
    Init();
}

// The index identifies the kind of item in the pool. Without a name, or with one that matches no
// template, the result is itemTemplate with index 0.
std::pair<int, SceneObject*> CLoopScrollRect::GetItemTemplate(const std::optional<std::string>& name) const
{
    if (name) {
        for (std::size_t i = 0; i < itemTemplates.size(); ++i) {
            SceneObject* candidate = itemTemplates[i].Get();
            if (candidate != nullptr && candidate->Name() == *name) {
                return {static_cast<int>(i), candidate};
            }
        }
    }
    return {0, itemTemplate.Get()};
}

std::optional<std::string> CLoopScrollRect::SelectTemplateName(int index)
{
    if (!itemSelectCallback) {
        return std::nullopt;
    }
    // The counter is raised around the callback so that InCallback can tell a nested call. If the
    // callback throws, the name stays empty and the default template applies.
    ++m_callbackDepth;
    std::optional<std::string> name;
    CallbackGuard::Run("CLoopScrollRect", "itemSelectCallback", [&] { name = itemSelectCallback(index); });
    --m_callbackDepth;
    return name;
}

void CLoopScrollRect::MarkContentLayout()
{
    if (UiRect* content = Content()) {
        Engine::UI::LayoutRebuilder::MarkLayoutForRebuild(*content);
    }
}

// Gets an object for the entry, from the pool if one fits, puts it into the content and binds it.
// The caller moves itemTypeStart or itemTypeEnd, and does so after success, so a null result
// leaves the range unchanged.
UiRect* CLoopScrollRect::InstantiateNextItem(int index)
{
    if (_rootCache.Get() == nullptr) {
        Init();
    }
    SceneObject* pool = _rootCache.Get();
    UiRect* content = Content();
    if (pool == nullptr || content == nullptr) {
        return nullptr;
    }
    const std::optional<std::string> name = SelectTemplateName(index);
    const auto [templateIndex, source] = GetItemTemplate(name);

    SceneObject* item = nullptr;
    for (std::size_t i = 0; i < pool->ChildCount() && item == nullptr; ++i) {
        SceneObject* pooled = pool->Child(i);
        // Without a name any pooled item will do, so the first is taken. With one, the template
        // index kept in local z has to match: a pooled item with z 2 serves only the template at
        // index 2.
        if (!name || static_cast<int>(pooled->GetTransform().LocalPosition().z) == templateIndex) {
            item = pooled;
        }
    }
    if (item != nullptr) {
        item->SetParent(&content->Owner(), false);
    } else {
        if (source == nullptr) {
            ConsoleLog::Error("CLoopScrollRect: no item template for entry {0}", index);
            return nullptr;
        }
        item = SceneObject::Instantiate(*source, &content->Owner(), false);
        if (item == nullptr) {
            return nullptr;
        }
        if (name) {
            itemTemplate = Engine::ObjectRef<SceneObject>(source);
            // Tags the new item with its kind for the pool search above.
            item->GetTransform().SetLocalPosition(glm::vec3(0.0f, 0.0f, static_cast<float>(templateIndex)));
        }
        // Items are numbered in order of creation; one that returns from the pool keeps its
        // number.
        item->SetName(std::to_string(_cacheIndex));
        ++_cacheIndex;
    }
    // Init deactivates the template, so fresh clones of it arrive inactive.
    if (!item->ActiveInHierarchy()) {
        item->SetActive(true);
    }
    MarkContentLayout();
    // Binding happens before the return because the callers measure the item next, and its
    // preferred size can depend on the bound data.
    RefreshItem(*item, index);
    return RectOf(item);
}

void CLoopScrollRect::InvokeItemUpdate(SceneObject& item, int index)
{
    if (!itemUpdateCallback) {
        return;
    }
    ++m_callbackDepth;
    CallbackGuard::Run("CLoopScrollRect", "itemUpdateCallback", [&] { itemUpdateCallback(&item, index); });
    --m_callbackDepth;
}

void CLoopScrollRect::RefreshItem(SceneObject& item, int index)
{
    InvokeItemUpdate(item, index);
}

void CLoopScrollRect::RecycleItem(SceneObject& item)
{
    if (_rootCache.Get() == nullptr) {
        Init();
    }
    SceneObject* pool = _rootCache.Get();
    if (pool == nullptr) {
        return;
    }
    // Reparenting takes the item out of the content's child count, on which the delete loops and
    // RecycleAllChildren rely to end.
    item.SetParent(pool, false);
    MarkContentLayout();
    if (!itemRecycleCallback) {
        return;
    }
    ++m_callbackDepth;
    // Runs last, when the item is already in the pool.
    CallbackGuard::Run("CLoopScrollRect", "itemRecycleCallback", [&] { itemRecycleCallback(&item); });
    --m_callbackDepth;
}

void CLoopScrollRect::RecycleAllChildren()
{
    UiRect* content = Content();
    if (content == nullptr) {
        return;
    }
    SceneObject& holder = content->Owner();
    while (holder.ChildCount() > 0) {
        // Index 0 is taken each time because the remaining children move up when one leaves.
        SceneObject* child = holder.Child(0);
        const std::size_t before = holder.ChildCount();
        RecycleItem(*child);
        if (holder.ChildCount() >= before) {
            // Without a pool nothing can leave the content.
            break;
        }
    }
}

// Gives an item to measure even when the list is empty, by falling back to the template.
UiRect* CLoopScrollRect::SampleItem() const
{
    UiRect* content = Content();
    if (content != nullptr && content->Owner().ChildCount() > 0) {
        return RectOf(content->Owner().Child(0));
    }
    return RectOf(itemTemplate.Get());
}

float CLoopScrollRect::MeasuredSize(UiRect* item)
{
    const float size = GetSize(item);
    // A NaN or infinite length would spread into the running totals, the threshold and the
    // content's position. Counted as 0, it ends the pass for that side.
    if (!std::isfinite(size)) {
        ConsoleLog::Error("CLoopScrollRect: item length {0} is not a number; counted as 0", size);
        return 0.0f;
    }
    return size;
}

bool CLoopScrollRect::InCallback(const char* operation) const
{
    // True means the call was refused and reported, so the caller has to return without touching
    // the items; changing them here would alter the children under a running line operation.
    if (m_callbackDepth > 0) {
        ConsoleLog::Error("CLoopScrollRect: {0} refused inside an item callback of the same list", operation);
        return true;
    }
    return false;
}

// ---- lines ----

bool CLoopScrollRect::IsMoving() const
{
    // A released list still counts as moving while it coasts, until its velocity is approximately
    // zero.
    return m_dragging || !Engine::UI::ScrollMechanics::Approximately(m_velocity, glm::vec2(0.0f));
}

bool CLoopScrollRect::IsScrollbarHeld() const
{
    Engine::UI::StandardScrollbar* bar = VerticalScrollbar();
    Engine::UI::UiEventSystem* events = Engine::UI::UiEventSystem::Current();
    // Held means that the bar is the event system's selected object, whatever the pointer is
    // doing.
    return bar != nullptr && events != nullptr && events->SelectedObject() == &bar->Owner();
}

void CLoopScrollRect::ShiftContent(float move)
{
    UiRect* content = Content();
    if (content == nullptr) {
        return;
    }
    const glm::vec2 shift = GetVector(move);
    content->SetAnchoredPosition(content->AnchoredPosition() + shift);
    // The previous position and the drag's start move by the same amount, so their distances to
    // the content do not change. Otherwise the correction would look like scrolling or make a drag
    // jump. In the horizontal list a move of 50 takes all three 50 to the left.
    m_prevPosition += shift;
    m_contentStartPosition += shift;
}

float CLoopScrollRect::NewItemAtEnd()
{
    UiRect* content = Content();
    // A negative totalCount means a list without an end, so the bound is skipped.
    if ((totalCount >= 0 && itemTypeEnd >= totalCount) || content == nullptr) {
        return 0.0f;
    }
    const int perLine = contentConstraintCount();
    // Fills up an incomplete last line first: with 3 per line, 7 children ask for 2 more, while 6
    // ask for a full line of 3.
    const int count = perLine - static_cast<int>(content->Owner().ChildCount() % static_cast<std::size_t>(perLine));
    float size = 0.0f;
    for (int i = 0; i < count; ++i) {
        UiRect* item = InstantiateNextItem(itemTypeEnd);
        if (item == nullptr) {
            break;
        }
        size = std::max(size, MeasuredSize(item));
        ++itemTypeEnd;
        if (totalCount >= 0 && itemTypeEnd >= totalCount) {
            break;
        }
    }
    // The threshold is the overhang a side must exceed before a line is dropped, and here it never
    // shrinks. At 1.5 lines, a line of 100 needs more than 150, so a line just added is not
    // removed again at once.
    threshold = std::max(threshold, size * 1.5f);
    if (reverseDirection && size > 0.0f) {
        // In a reversed list an addition at the end displaces the items already shown; the shift
        // cancels that.
        ShiftContent(-size);
    }
    return size;
}

float CLoopScrollRect::NewItemAtStart()
{
    UiRect* content = Content();
    const int perLine = contentConstraintCount();
    // A bounded list adds whole lines at the start: with 3 per line and itemTypeStart at 2, 2 - 3
    // is below 0 and nothing is added. An endless list goes on into negative indices.
    if ((totalCount >= 0 && itemTypeStart - perLine < 0) || content == nullptr) {
        return 0.0f;
    }
    float size = 0.0f;
    for (int i = 0; i < perLine; ++i) {
        UiRect* item = InstantiateNextItem(itemTypeStart - 1);
        if (item == nullptr) {
            break;
        }
        --itemTypeStart;
        // Entries are fetched backwards and each goes to the front, so fetching 5, 4, 3 leaves the
        // children in the order 3, 4, 5.
        item->Owner().SetSiblingIndex(0);
        size = std::max(size, MeasuredSize(item));
    }
    threshold = std::max(threshold, size * 1.5f);
    if (!reverseDirection && size > 0.0f) {
        ShiftContent(size);
    }
    return size;
}

float CLoopScrollRect::DeleteItemAtEnd()
{
    UiRect* content = Content();
    const int perLine = contentConstraintCount();
    const bool bounded = totalCount >= 0;
    // While the list moves and its first line is loaded, the end is left alone. The same holds
    // below while the scrollbar is held.
    if (IsMoving() && bounded && itemTypeStart < perLine) {
        return 0.0f;
    }
    if (content == nullptr || content->Owner().ChildCount() == 0) {
        return 0.0f;
    }
    if (IsScrollbarHeld() && bounded && itemTypeStart < perLine) {
        return 0.0f;
    }
    SceneObject& holder = content->Owner();
    float size = 0.0f;
    for (int i = 0; i < perLine && holder.ChildCount() > 0; ++i) {
        SceneObject* last = holder.Child(holder.ChildCount() - 1);
        // The length is taken while the item is still in the content, before recycling reparents
        // it and runs the callback.
        size = std::max(size, MeasuredSize(RectOf(last)));
        RecycleItem(*last);
        --itemTypeEnd;
        // Stops at a line boundary, so an incomplete last line goes alone: with 3 per line and
        // itemTypeEnd at 8, entries 7 and 6 are removed and the end stays at 6.
        if (itemTypeEnd % perLine == 0) {
            break;
        }
    }
    if (reverseDirection && size > 0.0f) {
        ShiftContent(size);
    }
    return size;
}

float CLoopScrollRect::DeleteItemAtStart()
{
    UiRect* content = Content();
    const int perLine = contentConstraintCount();
    const bool bounded = totalCount >= 0;
    // The counterpart at the other side: with 20 entries the first line is kept once itemTypeEnd
    // reaches 19, as long as the list moves or, below, the scrollbar is held.
    if (IsMoving() && bounded && itemTypeEnd >= totalCount - 1) {
        return 0.0f;
    }
    if (content == nullptr || content->Owner().ChildCount() == 0) {
        return 0.0f;
    }
    if (IsScrollbarHeld() && bounded && itemTypeEnd >= totalCount - 1) {
        return 0.0f;
    }
    SceneObject& holder = content->Owner();
    float size = 0.0f;
    for (int i = 0; i < perLine && holder.ChildCount() > 0; ++i) {
        SceneObject* first = holder.Child(0);
        size = std::max(size, MeasuredSize(RectOf(first)));
        RecycleItem(*first);
        ++itemTypeStart;
    }
    if (!reverseDirection && size > 0.0f) {
        // Removing the first line pulls the rest towards the start by its length; the opposite
        // shift keeps them in place.
        ShiftContent(-size);
    }
    return size;
}

bool CLoopScrollRect::UpdateItems(const Engine::Bounds& /*viewBounds*/, const Engine::Bounds& /*contentBounds*/)
{
    // The base knows no axis, so it changes nothing; a directional list overrides this and calls
    // UpdateItemsAlong.
    return false;
}

bool CLoopScrollRect::UpdateItemsAlong(const AxisEdges& edges)
{
    // Each pass handles at most one line per side; the content box is not measured again inside
    // the loop: the running totals stand for how far each content edge has moved.
    float addedEnd = 0.0f;
    float removedEnd = 0.0f;
    float addedStart = 0.0f;
    float removedStart = 0.0f;
    bool changed = false;
    // Far more lines than any screen holds; only a list of items with no length reaches it.
    constexpr int kMaxPasses = 4096;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        bool endDone = true;
        // With a view of 0..400, content of 0..350 and lines of 100, the first pass adds one line.
        // The second compares 400 with 450, finds both sides done and returns true.
        if (edges.viewEnd > edges.contentEnd + addedEnd) {
            const float size = NewItemAtEnd();
            addedEnd += size;
            // A length of 0 means nothing was added, or the item has no length; the side counts as
            // done, since repeating the call would bring it no further.
            endDone = !(size > 0.0f && addedEnd > 0.0f);
        } else if (edges.viewEnd < edges.contentEnd - threshold - removedEnd) {
            const float size = DeleteItemAtEnd();
            removedEnd += size;
            endDone = !(size > 0.0f && removedEnd > 0.0f);
        }
        changed = changed || !endDone;

        bool startDone = true;
        if (edges.viewStart < edges.contentStart - addedStart) {
            const float size = NewItemAtStart();
            addedStart += size;
            startDone = !(size > 0.0f && addedStart > 0.0f);
        } else if (edges.viewStart > edges.contentStart + threshold + removedStart) {
            const float size = DeleteItemAtStart();
            removedStart += size;
            startDone = !(size > 0.0f && removedStart > 0.0f);
        }
        changed = changed || !startDone;
        // Both sides must be finished in the same pass, because work on one side can change the
        // threshold and the item range the other side is tested against.
        if (endDone && startDone) {
            return changed;
        }
    }
    ConsoleLog::Error("CLoopScrollRect: stopped after {0} lines in one update; are the items' lengths 0?", kMaxPasses);
    return changed;
}

}  // namespace UDLib::UI
