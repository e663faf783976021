/*
 * Keeps one table of layer names shared by the whole process and converts between names, numbers
 * and bit masks. Lookup by name scans the table, and renaming runs the same scan first so that a
 * name stays with one layer. Bad input comes out as -1, an empty string or a zero mask, which lets
 * the conversions be chained without checks in between.
 */
#include "engine/world/Layers.h"

#include <array>

#include "engine/core/ConsoleLog.h"

namespace Engine {

namespace {

std::array<std::string, Layers::kLayerCount> BuiltInNames()
{
    std::array<std::string, Layers::kLayerCount> names;
    names[Layers::kDefaultLayer] = "Default";
    names[Layers::kUiLayer] = "UI";
    return names;
}

std::array<std::string, Layers::kLayerCount>& Names()
{
    static std::array<std::string, Layers::kLayerCount> names = BuiltInNames();
    return names;
}

bool InRange(int layer)
{
    return layer >= 0 && layer < Layers::kLayerCount;
}

}  // namespace

int Layers::NameToLayer(std::string_view name)
{
    // Unnamed layers hold an empty string, so without this test the empty name would match the
    // first of them, which is layer 1 in the built-in table.
    if (name.empty()) {
        return -1;
    }
    const auto& names = Names();
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if (names[static_cast<std::size_t>(layer)] == name) {
            return layer;
        }
    }
    return -1;
}

std::string Layers::LayerToName(int layer)
{
    return InRange(layer) ? Names()[static_cast<std::size_t>(layer)] : std::string();
}

bool Layers::SetLayerName(int layer, std::string_view name)
{
    if (!InRange(layer)) {
        ConsoleLog::Warning("SetLayerName: layer {0} refused; layers are 0 to 31", layer);
        return false;
    }
    // An empty name gives -1 here, so clearing a layer is not taken for a duplicate, and giving a
    // layer the name it already has passes too.
    const int owner = NameToLayer(name);
    if (owner >= 0 && owner != layer) {
        ConsoleLog::Warning("SetLayerName: the name \"{0}\" already belongs to layer {1}", std::string(name), owner);
        return false;
    }
    Names()[static_cast<std::size_t>(layer)] = std::string(name);
    return true;
}

void Layers::ResetLayerNames()
{
    Names() = BuiltInNames();
}

std::uint32_t Layers::ToMask(int layer)
{
    return InRange(layer) ? (1u << static_cast<unsigned>(layer)) : 0u;
}

std::uint32_t Layers::GetMask(std::initializer_list<std::string_view> names)
{
    std::uint32_t mask = 0;
    for (std::string_view name : names) {
        // An unknown name turns into -1 and then into 0, so it leaves the mask as it was.
        mask |= ToMask(NameToLayer(name));
    }
    return mask;
}

}  // namespace Engine
