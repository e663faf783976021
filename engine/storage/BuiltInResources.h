#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/Sprite.h"
#include "engine/storage/TextAsset.h"

namespace Engine {

class ApplicationPackage;

// The resources built into the package under "resources/", looked up by their path below that
// folder without the extension: "resources/tips.txt" is "tips", "resources/ui/logo_CN.png" is
// "ui/logo_CN". A kind is a set of extensions (compared without regard to case), so a text and a
// sprite may share a name; kinds added later (templates) use the generic lookup.
//
//   Engine::BuiltInResources resources;                     // over ApplicationPackage::Current()
//   if (std::optional<Engine::TextAsset> tip = resources.LoadText("tips")) { show(tip->Text()); }
//
// An absent answer means there is no such resource; an existing but unreadable one is logged.
class BuiltInResources {
public:
    static const std::vector<std::string> kTextExtensions;    // .txt .json .bytes .xml .csv .yaml .yml .html
    static const std::vector<std::string> kSpriteExtensions;  // .png

    BuiltInResources();
    explicit BuiltInResources(std::shared_ptr<const ApplicationPackage> package);

    std::optional<TextAsset> LoadText(std::string_view name) const;
    std::optional<Sprite> LoadSprite(std::string_view name) const;

    // The archive entry of the resource of that name whose extension is one of the given ones
    // (the first in the archive's name order); absent when there is none.
    std::optional<std::string> FindEntry(std::string_view name, const std::vector<std::string>& extensions) const;
    std::optional<std::vector<std::uint8_t>> LoadBytes(std::string_view name,
                                                       const std::vector<std::string>& extensions) const;
    // Names of the resources of one kind, sorted; all names when extensions is empty.
    std::vector<std::string> Names(const std::vector<std::string>& extensions = {}) const;

private:
    struct File {
        std::string extension;  // lower case, with the dot; empty for a file without one
        std::string entry;
    };

    std::shared_ptr<const ApplicationPackage> m_package;
    std::map<std::string, std::vector<File>, std::less<>> m_files;
};

}  // namespace Engine
