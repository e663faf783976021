#pragma once

#include <string>

namespace Engine {
class SceneObject;
}

namespace UDLib::UI {
class CLoopScrollRect;
class CPageVerticalLoopScrollRect;
}  // namespace UDLib::UI

// The item provider of the main scene's two lists: the entry list shows one text row per entry
// ("Entry 1234"), the paged list one card per page ("Page 7"); both count from 0. The lists keep only the items in
// view and call back here each time an item is bound to another entry.
//
//   rows.FillEntries(*entries, 10000);   // sets the callbacks and the count, and builds the items
//   rows.FillPages(*pages, 36);
class DemoListRows {
public:
    void FillEntries(UDLib::UI::CLoopScrollRect& list, int count);
    void FillPages(UDLib::UI::CPageVerticalLoopScrollRect& list, int count);

    // The page the paged list selected last, or -1 before it selected one.
    int SelectedPage() const { return m_selectedPage; }
    // Times an item was bound to an entry, both lists together.
    long long BindCount() const { return m_bindCount; }

    static std::string EntryText(int index);
    static std::string PageText(int index);

private:
    void BindEntry(Engine::SceneObject* item, int index);
    void BindPage(Engine::SceneObject* item, int index);
    void PageSelected(int page);
    void SetLabel(Engine::SceneObject* item, const std::string& text);

    int m_selectedPage = -1;
    long long m_bindCount = 0;
};
