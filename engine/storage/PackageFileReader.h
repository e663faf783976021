#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class ApplicationPackage;

// Reads files of the package's content root ("assets/") by package-relative path, the way the
// launcher reads its identity files: a missing or unreadable file reads as empty, never as an error.
//
//   Engine::PackageFileReader reader;                       // over ApplicationPackage::Current()
//   std::string region = reader.ReadAllText("game_region.txt");
//
// Paths use "/" or "\\"; a path that would leave the content root ("..") names no file.
class PackageFileReader {
public:
    // Over the current package at the time of the call (see ApplicationPackage::SetCurrent).
    PackageFileReader();
    explicit PackageFileReader(std::shared_ptr<const ApplicationPackage> package);

    // Binds the reader to the current package again, for a player that opened its package later.
    void Init();
    bool IsReady() const;

    bool Exists(std::string_view path) const;
    std::vector<std::uint8_t> ReadAllBytes(std::string_view path) const;
    // The file as UTF-8 text without a leading byte-order mark.
    std::string ReadAllText(std::string_view path) const;

    // The archive entry a package-relative path names: "assets/" + the path.
    static std::string EntryName(std::string_view path);

private:
    std::shared_ptr<const ApplicationPackage> m_package;
};

}  // namespace Engine
