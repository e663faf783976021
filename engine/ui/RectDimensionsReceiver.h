#pragma once

namespace Engine::UI {

// Implemented by components that must learn when the size or pivot-relative area of their
// object's UI rectangle changes (layout groups re-arrange, scroll views re-measure). The rectangle
// calls it after the whole change, including the parents' and children's rectangles it implies,
// has been applied. Behaviours are called only while active and enabled; other components always.
//
//   class Gauge : public Engine::Cloneable<Gauge, Engine::Behaviour>, public Engine::UI::RectDimensionsReceiver {
//       void OnRectDimensionsChanged() override { SetDirty(); }
//   };
class RectDimensionsReceiver {
public:
    virtual ~RectDimensionsReceiver() = default;
    virtual void OnRectDimensionsChanged() = 0;

protected:
    RectDimensionsReceiver() = default;
    RectDimensionsReceiver(const RectDimensionsReceiver&) = default;
    RectDimensionsReceiver& operator=(const RectDimensionsReceiver&) = default;
};

}  // namespace Engine::UI
