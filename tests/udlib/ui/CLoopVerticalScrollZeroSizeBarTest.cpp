/*
 * Builds the same scene twice, once per list class, and flings each list to its end to compare
 * what happens to the scrollbar. Both classes must move the bar's value along with the list, from
 * above 0 partway to 1 at the end, but one must leave the handle at its configured 0.3 while the
 * other resizes it. MakeList takes the component to add as a callable, so both classes go through
 * identical setup and input.
 */
#include "udlib/ui/CLoopVerticalScrollZeroSizeBar.h"

#include <gtest/gtest.h>

#include <functional>

#include "engine/ui/StandardScrollbar.h"
#include "tests/udlib/ui/support/LoopListFixture.h"
#include "udlib/ui/CVerticalLoopScrollRect.h"

namespace {

using Engine::SceneObject;
using Engine::UI::UiRect;
using UDLib::UI::CLoopScrollRect;
using UDLib::UI::CLoopVerticalScrollZeroSizeBar;
using UDLib::UI::CVerticalLoopScrollRect;

// A 200 x 500 vertical list centred on screen point (100, 250), items 100 high, and a scrollbar
// "Scb" whose handle is configured to 0.3 of its track.
class CLoopVerticalScrollZeroSizeBarTest : public UDLib::UI::Testing::LoopListFixture {
protected:
    CLoopScrollRect& MakeList(const std::function<CLoopScrollRect&(SceneObject&)>& add)
    {
        SceneObject& object = BuildTree(true, {200, 500}, {200, 100}, {100, 250});
        SceneObject& barObject = object.CreateChild("Scb");
        barObject.UseTransform<UiRect>().SetAnchoredPosition({300, 0});  // beside the list
        auto& handle = barObject.CreateChild("Handle").UseTransform<UiRect>();
        bar = &barObject.AddComponent<Engine::UI::StandardScrollbar>();
        bar->SetHandleRect(&handle);
        bar->SetSize(0.3f);
        // The bar has to exist under its name before the list component is added, because the list
        // looks its children up by name when it is created.
        CLoopScrollRect& list = add(object);
        Attach(list);
        list.totalCount = 50;
        list.RefillCells();
        Frame();
        return list;
    }

    // Drags upwards on screen (later entries come in) and lets the list coast to rest.
    void Fling()
    {
        MoveTo({100, 100});
        Press();
        for (int y = 140; y <= 460; y += 40) {
            MoveTo({100, static_cast<float>(y)});
        }
        Release();
        Frames(240);
    }

    Engine::UI::StandardScrollbar* bar = nullptr;
};

TEST_F(CLoopVerticalScrollZeroSizeBarTest, OnlyTheZeroSizeBarListKeepsTheHandleSize)
{
    struct Case {
        const char* name;
        std::function<CLoopScrollRect&(SceneObject&)> add;
        bool keepsSize;
    };
    const Case cases[] = {
        {"CLoopVerticalScrollZeroSizeBar",
         [](SceneObject& object) -> CLoopScrollRect& { return object.AddComponent<CLoopVerticalScrollZeroSizeBar>(); },
         true},
        {"CVerticalLoopScrollRect",
         [](SceneObject& object) -> CLoopScrollRect& { return object.AddComponent<CVerticalLoopScrollRect>(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CLoopScrollRect& list = MakeList(c.add);
        ASSERT_EQ(list.VerticalScrollbar(), bar);
        Fling();
        ASSERT_GT(list.itemTypeStart, 0);
        // The value follows the list either way: 0 with the first entry at the top.
        const float partway = bar->Value();
        EXPECT_GT(partway, 0.0f);
        EXPECT_NEAR(partway, list.VerticalNormalizedPosition(), 1e-4f);
        // Flings repeat until itemTypeEnd reaches 50; the limit of 8 keeps a list that stopped
        // advancing from looping forever.
        for (int i = 0; i < 8 && list.itemTypeEnd < list.totalCount; ++i) {
            Fling();
        }
        EXPECT_NEAR(bar->Value(), 1.0f, 1e-3f);
        if (c.keepsSize) {
            // The comparison is exact because a size that is never written keeps the very float it
            // was given.
            EXPECT_EQ(bar->Size(), 0.3f);
        } else {
            EXPECT_NE(bar->Size(), 0.3f);
        }
        // Both cases place their list at the same screen point, so the finished one has to go
        // before the next is built, or two lists would lie under the pointer.
        list.Owner().DestroyImmediate();
        Frame();
    }
    EXPECT_TRUE(recorder.errors.empty());
}

}  // namespace
