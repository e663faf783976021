/*
 * Picks an SDL2_ttf font for a character at a pixel size from one ordered list of sources, held
 * either as bytes in memory or as a path on disk. A lookup goes from FontFor through PrimaryFont,
 * which brings in the system default, to Open, which turns a source index and size into a cached
 * font. When no source has the character, FindSystemFont asks fontconfig and extends the list. The
 * open fonts belong to the library, and adding font bytes closes them, so pointers obtained before
 * that call must be fetched again.
 */
#include "engine/render/FontLibrary.h"

#include <algorithm>

#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

#include "engine/core/ConsoleLog.h"
#include "engine/storage/ApplicationPackage.h"

namespace Engine::Render {

namespace {

// The file fontconfig prefers for a sans-serif font covering `character` (any character when 0);
// empty when it finds none that covers it.
std::string MatchFile(char32_t character)
{
    if (FcInit() == FcFalse) {
        return {};
    }
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcCharSet* wanted = FcCharSetCreate();
    if (character != 0) {
        FcCharSetAddChar(wanted, character);
        FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    if (match != nullptr) {
        FcChar8* path = nullptr;
        FcCharSet* covered = nullptr;
        // FcFontMatch returns the nearest font even when it lacks the character, so the coverage
        // is checked here. `covered` and `path` point into `match`: they are not freed separately,
        // and the path is copied before the pattern is destroyed.
        const bool covers = character == 0 || (FcPatternGetCharSet(match, FC_CHARSET, 0, &covered) == FcResultMatch &&
                                               FcCharSetHasChar(covered, character) == FcTrue);
        if (covers && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
            file = reinterpret_cast<const char*>(path);
        }
        FcPatternDestroy(match);
    }
    FcCharSetDestroy(wanted);
    FcPatternDestroy(pattern);
    return file;
}

bool IsFontName(const std::string& name)
{
    std::string lower = name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.ends_with(".ttf") || lower.ends_with(".otf") || lower.ends_with(".ttc");
}

}  // namespace

FontLibrary::FontLibrary() = default;

FontLibrary::~FontLibrary()
{
    for (auto& [key, font] : m_open) {
        if (font != nullptr) {
            TTF_CloseFont(font);
        }
    }
}

bool FontLibrary::AddFontBytes(std::string name, std::vector<std::uint8_t> bytes)
{
    // A font opened from memory keeps reading these bytes, so they sit in a shared buffer that
    // does not move when the source list grows.
    auto shared = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    SDL_RWops* probe = SDL_RWFromConstMem(shared->data(), static_cast<int>(shared->size()));
    TTF_Font* font = probe != nullptr ? TTF_OpenFontRW(probe, 1, 12) : nullptr;
    if (font == nullptr) {
        ConsoleLog::Error("Render: the font {0} cannot be opened ({1}); it is skipped", name,
                          std::string(TTF_GetError()));
        return false;
    }
    TTF_CloseFont(font);
    // Package fonts go before the system fonts found so far, so they win for every character.
    const auto packageEnd = std::find_if(m_sources.begin(), m_sources.end(), [](const Source& s) { return !s.bytes; });
    m_sources.insert(packageEnd, Source{std::move(name), std::move(shared)});
    // The insertion shifts the system sources, while m_open is keyed by index: with sources [A,
    // S], adding B gives [A, B, S], and key (1, 20) would return S for B. The character choices
    // hold the same pointers and go too.
    for (auto& [key, open] : m_open) {
        if (open != nullptr) {
            TTF_CloseFont(open);
        }
    }
    m_open.clear();
    m_byCharacter.clear();
    return true;
}

void FontLibrary::AddPackageFonts()
{
    const std::shared_ptr<const ApplicationPackage> package = ApplicationPackage::Current();
    if (!package) {
        return;
    }
    for (const std::string& entry : package->Archive().EntryNames()) {
        if (entry.starts_with(ApplicationPackage::kResourcesFolder) && IsFontName(entry)) {
            if (std::optional<std::vector<std::uint8_t>> bytes = package->Archive().ReadBytes(entry)) {
                AddFontBytes(entry, std::move(*bytes));
            }
        }
    }
}

TTF_Font* FontLibrary::Open(std::size_t source, int pixelSize)
{
    const auto key = std::make_pair(source, pixelSize);
    if (const auto found = m_open.find(key); found != m_open.end()) {
        return found->second;
    }
    const Source& from = m_sources[source];
    TTF_Font* font = nullptr;
    if (from.bytes) {
        SDL_RWops* stream = SDL_RWFromConstMem(from.bytes->data(), static_cast<int>(from.bytes->size()));
        font = stream != nullptr ? TTF_OpenFontRW(stream, 1, pixelSize) : nullptr;
    } else {
        font = TTF_OpenFont(from.name.c_str(), pixelSize);
    }
    if (font == nullptr) {
        ConsoleLog::Error("Render: the font {0} cannot be opened ({1})", from.name, std::string(TTF_GetError()));
    }
    // A failed open is stored as null as well, so the error line appears once per source and size.
    m_open.emplace(key, font);
    return font;
}

bool FontLibrary::FindSystemFont(char32_t character)
{
    if (std::find(m_searched.begin(), m_searched.end(), character) != m_searched.end()) {
        return false;
    }
    // Recorded before the search, so a character that failed is not sent to fontconfig again; a
    // file that was added stays in m_sources for later sizes.
    m_searched.push_back(character);
    const std::string file = MatchFile(character);
    // A file already listed would not change the outcome of another scan, so it counts as nothing
    // found.
    if (file.empty() ||
        std::any_of(m_sources.begin(), m_sources.end(), [&](const Source& s) { return s.name == file; })) {
        return false;
    }
    m_sources.push_back(Source{file, nullptr});
    return true;
}

TTF_Font* FontLibrary::PrimaryFont(int pixelSize)
{
    if (!m_systemDefaultTried) {
        m_systemDefaultTried = true;
        // Zero asks for the plain sans-serif font, which lands behind the package fonts and serves
        // as primary when none of those opens.
        FindSystemFont(0);
    }
    for (std::size_t i = 0; i < m_sources.size(); ++i) {
        if (TTF_Font* font = Open(i, pixelSize)) {
            return font;
        }
    }
    return nullptr;
}

TTF_Font* FontLibrary::FontFor(char32_t character, int pixelSize)
{
    const auto key = std::make_pair(character, pixelSize);
    if (const auto found = m_byCharacter.find(key); found != m_byCharacter.end()) {
        return found->second;
    }
    TTF_Font* primary = PrimaryFont(pixelSize);
    TTF_Font* chosen = nullptr;
    // The first pass scans the known sources; if it fails and fontconfig adds a file, the second
    // scans again with it. A second failure ends the loop, since the character is by then in
    // m_searched.
    for (int pass = 0; pass < 2 && chosen == nullptr; ++pass) {
        for (std::size_t i = 0; i < m_sources.size() && chosen == nullptr; ++i) {
            TTF_Font* font = Open(i, pixelSize);
            if (font != nullptr && TTF_GlyphIsProvided32(font, character) != 0) {
                chosen = font;
            }
        }
        if (chosen == nullptr && !FindSystemFont(character)) {
            break;
        }
    }
    chosen = chosen != nullptr ? chosen : primary;
    m_byCharacter.emplace(key, chosen);
    return chosen;
}

}  // namespace Engine::Render
