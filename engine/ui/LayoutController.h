#pragma once

namespace Engine::UI {

// Something that places rectangles during a layout rebuild: layout groups place their children,
// scroll views their viewport and scrollbars. The output steps run parents first, horizontal for
// the whole tree before vertical, each after the matching input step (see LayoutRebuilder).
class LayoutController {
public:
    virtual ~LayoutController() = default;

    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;

protected:
    LayoutController() = default;
    LayoutController(const LayoutController&) = default;
    LayoutController& operator=(const LayoutController&) = default;
};

}  // namespace Engine::UI
