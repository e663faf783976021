#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace Engine::UI {

// Registers the UI rectangle (a transform type) and the layout components with their document
// fields, so scene documents can carry UI. The engine library does it when it is loaded; a
// registry of one's own (a tool, a test) may call it again.
//
//   { "transform": { "type": "UiRect", "fields": { "anchorMin": [0, 0], "anchorMax": [1, 1] } } }
//   { "type": "LinearLayoutGroup", "fields": { "orientation": 1, "spacing": 8, "padding": [4, 4, 2, 2] } }
//
// Enumerations are given by number: axes 0 horizontal, 1 vertical; child alignment 0..8 from upper
// left to lower right; grid corners 0..3 (upper left, upper right, lower left, lower right); grid
// constraints 0 flexible, 1 fixed columns, 2 fixed rows; fit modes 0 unconstrained, 1 min size,
// 2 preferred size (ContentSizeFitter). Padding is [left, right, top, bottom].
class LayoutComponents {
public:
    LayoutComponents() = delete;
    static void Register(ComponentRegistry& registry);
};

}  // namespace Engine::UI
