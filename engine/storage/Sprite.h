#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

namespace Engine {

// An image resource: its name, its pixel size and its encoded bytes (PNG). Only the header is
// decoded here — the size is what layout needs ("native size"); drawing decodes the pixels.
//
//   std::optional<Engine::Sprite> logo = Engine::Sprite::FromPng("logo_CN", bytes, &error);
//   glm::vec2 nativeSize(logo->Width(), logo->Height());
class Sprite {
public:
    Sprite() = default;

    // Absent (with a reason in *error when given) for bytes that are not a PNG image of
    // positive size.
    static std::optional<Sprite> FromPng(std::string name, std::vector<std::uint8_t> bytes,
                                         std::string* error = nullptr);

    const std::string& Name() const { return m_name; }
    std::uint32_t Width() const { return m_width; }
    std::uint32_t Height() const { return m_height; }
    // The encoded image, shared between copies of the sprite.
    const std::vector<std::uint8_t>& Bytes() const;

    // The part of the texture the sprite covers, as UV coordinates (left, bottom, right, top):
    // the whole texture unless the sprite is cut from an atlas. Values that are not finite are
    // refused with a warning and the rectangle stays as it was.
    const glm::vec4& OuterUv() const { return m_outerUv; }
    bool SetOuterUv(const glm::vec4& outerUv);

private:
    std::string m_name;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    glm::vec4 m_outerUv{0.0f, 0.0f, 1.0f, 1.0f};
    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
};

}  // namespace Engine
