#pragma once

#include <optional>
#include <utility>

#include "engine/storage/Sprite.h"
#include "engine/world/Renderer.h"

namespace Engine {

// A renderer that draws one sprite in the world (not on a canvas); it may have none.
//
//   object.AddComponent<Engine::SpriteRenderer>().SetSprite(*resources.LoadSprite("fx/spark"));
class SpriteRenderer : public Cloneable<SpriteRenderer, Renderer> {
public:
    SpriteRenderer() = default;

    const std::optional<Sprite>& GetSprite() const { return m_sprite; }
    void SetSprite(std::optional<Sprite> sprite) { m_sprite = std::move(sprite); }

private:
    std::optional<Sprite> m_sprite;
};

}  // namespace Engine
