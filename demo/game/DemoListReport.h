#pragma once

#include <string>

namespace UDLib::UI {
class CLoopScrollRect;
class CPageVerticalLoopScrollRect;
}  // namespace UDLib::UI

// What the main scene's lists hold at a moment, as the log lines of a headless run:
// "list: live 7, pooled 2, shown 1234–1239, bar 0.12" and "pages: page 4 shown of 36, live 3,
// pooled 1". Live items are the content's children (bound to entries), pooled ones wait in the
// pool; the shown range is the entries whose items overlap the viewport; the bar is the value of
// the list's vertical scrollbar (0 with the first entry at the top).
class DemoListReport {
public:
    struct Counts {
        int live = 0;
        int pooled = 0;
        // -1 when no item overlaps the viewport.
        int firstShown = -1;
        int lastShown = -1;
    };

    static Counts Measure(UDLib::UI::CLoopScrollRect& list);
    static std::string ListLine(UDLib::UI::CLoopScrollRect& list);
    // `page` is the page the list selected last (-1 none yet).
    static std::string PagesLine(UDLib::UI::CPageVerticalLoopScrollRect& list, int page);
};
