#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <SDL2/SDL.h>

namespace Engine {
class Sprite;
}

namespace Engine::Render {

// Sprite textures, decoded once from the sprite's PNG bytes with SDL2_image and kept while the
// sprite's bytes live (copies of a sprite share them).
//
//   SDL_Texture* texture = textures.For(renderer, *image.GetSprite());   // null: skip the graphic
//
// Bytes that are not a PNG, or an image larger than the renderer's textures, give an error line
// (once per sprite) and null.
class TextureCache {
public:
    TextureCache() = default;
    ~TextureCache();
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    SDL_Texture* For(SDL_Renderer* renderer, const Sprite& sprite);
    // Whether the texture is a sprite's texture this cache made.
    bool Holds(const SDL_Texture* texture) const;
    void Clear();
    std::size_t Count() const { return m_textures.size(); }

private:
    std::map<const std::vector<std::uint8_t>*, SDL_Texture*> m_textures;
};

}  // namespace Engine::Render
