/*
 * Supplies the texts of two recycling lists. Each Fill method installs callbacks into this object,
 * sets the count and then refills; the callbacks turn an index into text and pass it to SetLabel,
 * which both lists share. The object must outlive the lists' use of those callbacks.
 */
#include "DemoListRows.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/UiText.h"
#include "udlib/ui/CPageVerticalLoopScrollRect.h"

void DemoListRows::FillEntries(UDLib::UI::CLoopScrollRect& list, int count)
{
    list.itemUpdateCallback = UDLib::UI::CallBackFunction(this, &DemoListRows::BindEntry);
    list.totalCount = count;
    // The refill comes last because it builds items from the callback and the count set above.
    list.RefillCells();
}

void DemoListRows::FillPages(UDLib::UI::CPageVerticalLoopScrollRect& list, int count)
{
    list.itemUpdateCallback = UDLib::UI::CallBackFunction(this, &DemoListRows::BindPage);
    list.pageSelectedCallback = UDLib::UI::PageBackFunction(this, &DemoListRows::PageSelected);
    list.totalCount = count;
    list.RefillCells();
}

std::string DemoListRows::EntryText(int index)
{
    return "Entry " + std::to_string(index);
}

std::string DemoListRows::PageText(int index)
{
    return "Page " + std::to_string(index);
}

void DemoListRows::BindEntry(Engine::SceneObject* item, int index)
{
    SetLabel(item, EntryText(index));
}

void DemoListRows::BindPage(Engine::SceneObject* item, int index)
{
    SetLabel(item, PageText(index));
}

void DemoListRows::PageSelected(int page)
{
    m_selectedPage = page;
}

void DemoListRows::SetLabel(Engine::SceneObject* item, const std::string& text)
{
    // Counted before the label is looked up, so a binding without an item or label counts too.
    ++m_bindCount;
    // The label is the item's own text or its child's; a template without one shows nothing.
    auto* label = item != nullptr ? item->GetComponentInChildren<Engine::UI::UiText>(true) : nullptr;
    if (label != nullptr) {
        label->SetText(text);
    }
}
