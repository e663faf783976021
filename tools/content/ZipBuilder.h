#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/content/ContentResult.h"

namespace PelagoContent {

// Writes a zip archive (deflated entries) through libzip, the library the engine reads them with.
// Every entry carries the same fixed time stamp, so the same content gives the same bytes and an
// unchanged bundle is not published again as changed.
//
//   PelagoContent::ZipBuilder zip;
//   zip.AddText("bundle.json", manifest);
//   zip.AddFile("scenes/Main.json", dir / "scenes/Main.json");
//   PelagoContent::Result written = zip.WriteTo("main.dat");
class ZipBuilder {
public:
    void AddText(std::string name, std::string text);
    void AddFile(std::string name, std::filesystem::path path);
    bool Contains(const std::string& name) const;

    // Replaces `path` only once the whole archive is written.
    Result WriteTo(const std::filesystem::path& path) const;

private:
    struct Entry {
        std::string name;
        std::string text;  // used when path is empty
        std::filesystem::path path;
    };

    std::vector<Entry> m_entries;
};

}  // namespace PelagoContent
