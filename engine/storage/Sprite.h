#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

private:
    std::string m_name;
    std::uint32_t m_width = 0;
    std::uint32_t m_height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> m_bytes;
};

}  // namespace Engine
