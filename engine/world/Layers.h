#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

// The 32 layers a scene object can be on (SceneObject::Layer), their names, and layer masks
// (bit n stands for layer n). Layer 0 is "Default", layer 5 is "UI"; the other names are free
// and set by the game. A name belongs to at most one layer, so names and numbers map both ways.
//
//   Engine::Layers::SetLayerName(8, "Ground");
//   std::uint32_t mask = Engine::Layers::GetMask({"Ground", "Default"});   // bits 8 and 0
class Layers {
public:
    static constexpr int kLayerCount = 32;
    static constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;
    static constexpr int kDefaultLayer = 0;
    static constexpr int kUiLayer = 5;

    Layers() = delete;

    // The layer of that name, or -1 when no layer has it (the empty name included).
    static int NameToLayer(std::string_view name);
    // The layer's name; empty for an unnamed layer or a number outside 0..31.
    static std::string LayerToName(int layer);
    // Names a layer; an empty name clears it. Refused with a warning (false) for a number outside
    // 0..31 or a name that another layer already has.
    static bool SetLayerName(int layer, std::string_view name);
    // Back to the built-in names ("Default" 0, "UI" 5, the rest unnamed).
    static void ResetLayerNames();

    // 1 << layer for 0..31; 0 otherwise.
    static std::uint32_t ToMask(int layer);
    // The mask of every named layer in the list; unknown names add nothing.
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
    static bool MaskContains(std::uint32_t mask, int layer) { return (mask & ToMask(layer)) != 0; }
};

}  // namespace Engine
