/*
 * Maps the address of a sprite's byte vector to a renderer texture, decoding the PNG on first
 * request. Failures are kept as null entries, so a later request returns null without decoding or
 * logging again. The cache owns the textures, and Clear must run while the renderer that made them
 * still exists; after it, sprites are decoded anew.
 */
#include "engine/render/TextureCache.h"

#include <string>

#include <SDL2/SDL_image.h>

#include "engine/core/ConsoleLog.h"
#include "engine/storage/Sprite.h"

namespace Engine::Render {

TextureCache::~TextureCache()
{
    Clear();
}

void TextureCache::Clear()
{
    for (auto& [bytes, texture] : m_textures) {
        if (texture != nullptr) {
            SDL_DestroyTexture(texture);
        }
    }
    m_textures.clear();
}

bool TextureCache::Holds(const SDL_Texture* texture) const
{
    for (const auto& [bytes, made] : m_textures) {
        if (made == texture) {
            return true;
        }
    }
    return false;
}

SDL_Texture* TextureCache::For(SDL_Renderer* renderer, const Sprite& sprite)
{
    // Keyed by the shared bytes: a sprite whose bytes were freed and reallocated is a new sprite
    // only if the address is new, so entries are dropped with the renderer (Clear) as well.
    const std::vector<std::uint8_t>& bytes = sprite.Bytes();
    if (const auto found = m_textures.find(&bytes); found != m_textures.end()) {
        return found->second;
    }
    // A reference into the map, so the assignment below fills the entry; until then it is null,
    // which is what the early return leaves behind.
    SDL_Texture*& texture = m_textures[&bytes];
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* image = stream != nullptr && IMG_isPNG(stream) != 0 ? IMG_LoadPNG_RW(stream) : nullptr;
    if (stream != nullptr) {
        // IMG_LoadPNG_RW does not close the stream, and the decoded surface holds its own pixels.
        SDL_RWclose(stream);
    }
    if (image == nullptr) {
        ConsoleLog::Error("Render: the sprite {0} is not a PNG image; it is not drawn", sprite.Name());
        return nullptr;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer, &info);
    // A limit of 0 means the renderer states none, so that side is not checked.
    const bool tooLarge = (info.max_texture_width > 0 && image->w > info.max_texture_width) ||
                          (info.max_texture_height > 0 && image->h > info.max_texture_height);
    texture = tooLarge ? nullptr : SDL_CreateTextureFromSurface(renderer, image);
    if (texture == nullptr) {
        ConsoleLog::Error("Render: the sprite {0} ({1}x{2}) cannot be a texture ({3}); it is not drawn", sprite.Name(),
                          image->w, image->h,
                          tooLarge ? std::string("larger than the renderer's textures") : std::string(SDL_GetError()));
    } else {
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    SDL_FreeSurface(image);
    return texture;
}

}  // namespace Engine::Render
