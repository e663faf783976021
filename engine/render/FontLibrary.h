#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace Engine::Render {

// The fonts text is drawn with: fonts a package carries first (in the order added), then the
// system fonts fontconfig finds for a character no font so far covers. Opened fonts are kept per
// size. Needs SDL2_ttf initialised (the Renderer does it).
//
//   Engine::Render::FontLibrary fonts;
//   fonts.AddFontBytes("resources/ui.ttf", bytes);
//   TTF_Font* font = fonts.FontFor(U'进', 20);   // null only when no font at all can be opened
//
// A font that cannot be opened is skipped with an error line; a character no font covers is
// drawn with the first font (its missing-glyph box).
class FontLibrary {
public:
    FontLibrary();
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    // False, with an error line, for bytes SDL2_ttf cannot open as a font.
    bool AddFontBytes(std::string name, std::vector<std::uint8_t> bytes);
    // Every .ttf/.otf/.ttc entry under the package's resources/ folder.
    void AddPackageFonts();

    TTF_Font* FontFor(char32_t character, int pixelSize);
    // The first font, for line metrics; null when no font can be opened.
    TTF_Font* PrimaryFont(int pixelSize);
    std::size_t SourceCount() const { return m_sources.size(); }

private:
    struct Source {
        std::string name;
        std::shared_ptr<const std::vector<std::uint8_t>> bytes;  // empty for a file on disk
    };
    TTF_Font* Open(std::size_t source, int pixelSize);
    bool FindSystemFont(char32_t character);

    std::vector<Source> m_sources;
    std::map<std::pair<std::size_t, int>, TTF_Font*> m_open;
    std::map<std::pair<char32_t, int>, TTF_Font*> m_byCharacter;
    std::vector<char32_t> m_searched;
    bool m_systemDefaultTried = false;
};

}  // namespace Engine::Render
