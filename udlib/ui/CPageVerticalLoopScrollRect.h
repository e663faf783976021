#pragma once

#include <string>

#include "engine/core/Component.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/Routine.h"
#include "engine/core/Transform.h"
#include "udlib/ui/CVerticalLoopScrollRect.h"

namespace UDLib::UI {

// A vertical recycling list of pages: after a drag it snaps the page nearest to
// `pageScrollAnchor` (a child of the viewport) onto it, tells the game code which page is
// selected (pageSelectedCallback, also while moving) and scrolls to a page on request. Entry 0
// and entry totalCount - 1 use their own templates, one object each, never pooled with the others;
// every item carries a CPageProperty with its page index.
//
//   pages.pageSelectedCallback = UDLib::UI::PageBackFunction(this, &Screen::OnPage);
//   pages.totalCount = 10; pages.RefillCells();
//   pages.ScrollToPage(4, 800.0f);
class CPageVerticalLoopScrollRect : public Engine::Cloneable<CPageVerticalLoopScrollRect, CVerticalLoopScrollRect> {
public:
    CPageVerticalLoopScrollRect() = default;
    CPageVerticalLoopScrollRect(const CPageVerticalLoopScrollRect& other);

    Engine::ObjectRef<Engine::SceneObject> itemTemplateTop;
    Engine::ObjectRef<Engine::SceneObject> itemTemplateBottom;
    Engine::ObjectRef<Engine::Transform> pageScrollAnchor;

    int CurrentPage() const { return m_currentPage; }
    void SetCurrentPage(int page) { m_currentPage = page; }
    // Animates at `speed` units per second until entry `index` sits on the anchor; ignored for an
    // index outside the list or a speed of 0 or less. A drag ends it where it is.
    void ScrollToPage(int index, float speed);
    // The page of the active item nearest to the anchor, or -1.
    int GetSelectedPage();
    void RefreshSelectedPage();

    Engine::SceneObject* TopBottomCache() const { return _topBottomCache.Get(); }
    Engine::SceneObject* TopItem() const { return _topItem.Get(); }
    Engine::SceneObject* BottomItem() const { return _bottomItem.Get(); }

    // "item_4(2)" for entry 7 becomes "item_7(2)": every "_<digits>" takes the new index.
    static std::string RenumberedName(const std::string& name, int index);

    void RemapReferences(const Engine::CloneMap& map) override;

protected:
    void Init() override;
    Engine::UI::UiRect* InstantiateNextItem(int index) override;
    void RecycleItem(Engine::SceneObject& item) override;
    void RefreshItem(Engine::SceneObject& item, int index) override;
    glm::vec2 GetPageStopPosition() override;
    void SetContentAnchoredPosition(const glm::vec2& position) override;

private:
    Engine::Routine ScrollToPageRoutine(int index, float speed);
    // The anchor's position in the viewport's space; false without an anchor.
    bool AnchorPosition(glm::vec2& anchor) const;
    glm::vec2 InViewport(const Engine::SceneObject& item) const;
    Engine::SceneObject* MakeSingle(Engine::SceneObject* source);

    Engine::ObjectRef<Engine::SceneObject> _topBottomCache;
    Engine::ObjectRef<Engine::SceneObject> _topItem;
    Engine::ObjectRef<Engine::SceneObject> _bottomItem;
    int m_currentPage = -1;
};

}  // namespace UDLib::UI
