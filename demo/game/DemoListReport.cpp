/*
 * Turns the state of a recycling list into one log line. Measure counts the children of the
 * content and of the pool, then tests each bound item against the viewport. ListLine and PagesLine
 * each take a new measurement and format it, so nothing is kept between calls.
 */
#include "DemoListReport.h"

#include "cslib/utility/Format.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/StandardScrollbar.h"
#include "engine/ui/UiRect.h"
#include "udlib/ui/CPageVerticalLoopScrollRect.h"

DemoListReport::Counts DemoListReport::Measure(UDLib::UI::CLoopScrollRect& list)
{
    Counts counts;
    Engine::UI::UiRect* content = list.Content();
    Engine::UI::UiRect* viewport = list.Viewport();
    // Without content the defaults stand: no live or pooled items and a shown range of -1.
    if (content == nullptr) {
        return counts;
    }
    counts.live = static_cast<int>(content->Owner().ChildCount());
    counts.pooled = list.RootCache() != nullptr ? static_cast<int>(list.RootCache()->ChildCount()) : 0;
    // The counts are already filled in here; only the range stays -1, which ListLine reports as
    // "nothing shown".
    if (viewport == nullptr) {
        return counts;
    }
    // Item bounds are in the viewport's space, as is its own rectangle (x, y, width, height).
    const glm::vec4 view = viewport->Rect();
    const float bottom = view.y;
    const float top = view.y + view.w;
    // itemTypeEnd is exclusive: a start of 5 and an end of 9 test entries 5 to 8.
    for (int index = list.itemTypeStart; index < list.itemTypeEnd; ++index) {
        const Engine::Bounds item = list.GetBounds4Item(index);
        // The comparisons are strict, so an item that only touches an edge is not shown. With y
        // -300 and height 300 the top is 0, and an item spanning 0 to 50 is left out.
        if (item.Max().y > bottom && item.Min().y < top && item.Max().x > view.x && item.Min().x < view.x + view.z) {
            if (counts.firstShown < 0) {
                counts.firstShown = index;
            }
            counts.lastShown = index;
        }
    }
    return counts;
}

std::string DemoListReport::ListLine(UDLib::UI::CLoopScrollRect& list)
{
    const Counts counts = Measure(list);
    std::string line = "list: live " + std::to_string(counts.live) + ", pooled " + std::to_string(counts.pooled);
    if (counts.firstShown < 0) {
        return line + ", nothing shown";
    }
    line += ", shown " + std::to_string(counts.firstShown) + "\u2013" + std::to_string(counts.lastShown);
    if (const Engine::UI::StandardScrollbar* bar = list.VerticalScrollbar()) {
        line += ", bar " + CSLib::Utility::Format("{0:F2}", bar->Value());
    }
    return line;
}

std::string DemoListReport::PagesLine(UDLib::UI::CPageVerticalLoopScrollRect& list, int page)
{
    const Counts counts = Measure(list);
    // Page 0 is a real page, so only a negative number means that none was selected.
    const std::string shown = page >= 0 ? "page " + std::to_string(page) + " shown" : "no page selected";
    return "pages: " + shown + " of " + std::to_string(list.totalCount) + ", live " + std::to_string(counts.live) +
           ", pooled " + std::to_string(counts.pooled);
}
