/*
 * Indexes the package entries below the resources folder once, at construction, and answers
 * lookups by name and extension from that index. Each name maps to the files that share it, in the
 * order the archive lists them. Loading runs from FindEntry through LoadBytes to the text or
 * sprite wrapper, which supplies the extensions of its kind. Without an open package the index
 * stays empty, so lookups end before the package pointer is used.
 */
#include "engine/storage/BuiltInResources.h"

#include <algorithm>

#include "engine/core/ConsoleLog.h"
#include "engine/storage/ApplicationPackage.h"

namespace Engine {

const std::vector<std::string> BuiltInResources::kTextExtensions = {".txt", ".json", ".bytes", ".xml",
                                                                    ".csv", ".yaml", ".yml",   ".html"};
const std::vector<std::string> BuiltInResources::kSpriteExtensions = {".png"};

namespace {

// Only A to Z change; other bytes, including those of UTF-8 sequences, pass through whatever the
// locale.
std::string ToLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return lower;
}

// The extension must already be lower case, as the constructor stores it; only the wanted ones are
// lowered here. An empty list accepts every file, also one without an extension.
bool Matches(const std::string& extension, const std::vector<std::string>& extensions)
{
    if (extensions.empty()) {
        return true;
    }
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](const std::string& wanted) { return ToLower(wanted) == extension; });
}

}  // namespace

BuiltInResources::BuiltInResources() : BuiltInResources(ApplicationPackage::Current()) {}

// A null or closed package is allowed and gives an empty set of resources. Entries are not looked
// up in the archive again later, so the index reflects what it listed at this point.
BuiltInResources::BuiltInResources(std::shared_ptr<const ApplicationPackage> package) : m_package(std::move(package))
{
    if (!m_package || !m_package->IsOpen()) {
        return;
    }
    const std::string_view folder = ApplicationPackage::kResourcesFolder;
    for (const std::string& entry : m_package->Archive().EntryNames()) {
        // The "<=" also skips an entry that is just the folder itself, so the relative name below
        // has at least one character.
        if (entry.size() <= folder.size() || entry.compare(0, folder.size(), folder) != 0) {
            continue;
        }
        const std::string_view relative = std::string_view(entry).substr(folder.size());
        // Only the last extension is dropped, and a leading dot (".keep") is part of the name.
        const std::size_t slash = relative.rfind('/');
        const std::size_t dot = relative.rfind('.');
        // The dot must lie beyond the first character of the file name. "ui/logo_CN.png" has its
        // slash at 2 and its dot at 10, and 10 > 3 gives the name "ui/logo_CN" and ".png". In
        // "a.b/c" the dot at 1 is not beyond 4, so the folder's dot is ignored and the whole text
        // is the name.
        const bool hasExtension =
            dot != std::string_view::npos && dot > (slash == std::string_view::npos ? 0 : slash + 1);
        const std::string_view name = hasExtension ? relative.substr(0, dot) : relative;
        const std::string extension = hasExtension ? ToLower(relative.substr(dot)) : std::string();
        // Files that differ only in extension gather under one name: "tips.txt" and "tips.json"
        // both land in "tips".
        m_files[std::string(name)].push_back(File{extension, entry});
    }
}

std::optional<std::string> BuiltInResources::FindEntry(std::string_view name,
                                                       const std::vector<std::string>& extensions) const
{
    // The name is compared exactly, including its case, unlike the extension.
    const auto found = m_files.find(name);
    if (found == m_files.end()) {
        return std::nullopt;
    }
    // The stored file order decides between several matches; the position of an extension in the
    // caller's list gives it no priority.
    for (const File& file : found->second) {
        if (Matches(file.extension, extensions)) {
            return file.entry;
        }
    }
    return std::nullopt;
}

std::optional<std::vector<std::uint8_t>> BuiltInResources::LoadBytes(std::string_view name,
                                                                     const std::vector<std::string>& extensions) const
{
    const std::optional<std::string> entry = FindEntry(name, extensions);
    if (!entry) {
        return std::nullopt;
    }
    // A found entry implies that the constructor saw an open package, so m_package is not null
    // here.
    std::optional<std::vector<std::uint8_t>> bytes = m_package->Archive().ReadBytes(*entry);
    if (!bytes) {
        ConsoleLog::Error("built-in resource {0} cannot be read: {1}", *entry, m_package->Archive().ErrorText());
    }
    return bytes;
}

std::optional<TextAsset> BuiltInResources::LoadText(std::string_view name) const
{
    std::optional<std::vector<std::uint8_t>> bytes = LoadBytes(name, kTextExtensions);
    if (!bytes) {
        return std::nullopt;
    }
    return TextAsset(std::string(name), std::move(*bytes));
}

// An absent result covers three cases: no such resource, an unreadable entry, or content that
// FromPng refuses. The last two leave an error line in the log, the first is silent.
std::optional<Sprite> BuiltInResources::LoadSprite(std::string_view name) const
{
    std::optional<std::vector<std::uint8_t>> bytes = LoadBytes(name, kSpriteExtensions);
    if (!bytes) {
        return std::nullopt;
    }
    std::string error;
    std::optional<Sprite> sprite = Sprite::FromPng(std::string(name), std::move(*bytes), &error);
    if (!sprite) {
        ConsoleLog::Error("built-in resource {0}: {1}", std::string(name), error);
    }
    return sprite;
}

std::vector<std::string> BuiltInResources::Names(const std::vector<std::string>& extensions) const
{
    std::vector<std::string> names;
    for (const auto& [name, files] : m_files) {
        // A name is added once however many of its files match, and the map's order makes the
        // result sorted.
        if (std::any_of(files.begin(), files.end(),
                        [&](const File& file) { return Matches(file.extension, extensions); })) {
            names.push_back(name);
        }
    }
    return names;
}

}  // namespace Engine
