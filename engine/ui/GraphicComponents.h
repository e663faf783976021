#pragma once

namespace Engine {
class ComponentRegistry;
}

namespace Engine::UI {

// Registers the canvas, the graphics (image, text), the button and the rectangle mask with their
// document fields, so scene documents can build screens. The engine library does it when it is
// loaded; a registry of one's own may call it again.
//
//   { "type": "UiImage", "fields": { "type": 1, "fillAmount": 0, "color": [1, 1, 1, 1] } }
//   { "type": "UiText", "fields": { "text": "开始", "fontSize": 24 } }
class GraphicComponents {
public:
    GraphicComponents() = delete;
    static void Register(ComponentRegistry& registry);
};

}  // namespace Engine::UI
