#include "tools/content/PackageBuilder.h"

#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/storage/ApplicationPackage.h"
#include "launcher/CLRText.h"
#include "tools/content/FileIo.h"
#include "tools/content/SourceFiles.h"
#include "tools/content/ZipBuilder.h"

namespace PelagoContent {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr std::string_view kStartScene = "scenes/start.json";
constexpr std::string_view kHotUpdateFolder = "Kodex/";

// Adds every file of `folder` under `prefix`; names that meet twice are refused.
Result AddFolder(ZipBuilder& zip, std::set<std::string>& names, const fs::path& folder, const std::string& prefix,
                 bool lowerHotUpdate)
{
    std::vector<SourceFile> files;
    if (Result listed = ListSourceFiles(folder, files); !listed.Ok()) {
        return listed;
    }
    for (const SourceFile& file : files) {
        std::string name = file.name;
        if (lowerHotUpdate && name.starts_with(kHotUpdateFolder)) {
            name = std::string(kHotUpdateFolder) + CLRText::LowerAscii(name.substr(kHotUpdateFolder.size()));
        }
        const std::string entry = prefix + name;
        if (!names.insert(entry).second) {
            return Result::Fail("\"" + file.name + "\" in " + folder.string() + " gives the entry " + entry +
                                " twice (names below Kodex/ are stored in lower case)");
        }
        zip.AddFile(entry, file.path);
    }
    return Result::Success();
}

Result Descriptor(const PackageOptions& options, bool hasStartScene, std::string& text)
{
    if (!Engine::ApplicationPackage::IsValidApplicationId(options.appId)) {
        return Result::Fail("--app-id \"" + options.appId + "\" must be letters, digits, '.', '_' or '-'");
    }
    if (options.version.empty()) {
        return Result::Fail("--version must not be empty");
    }
    std::string why;
    std::optional<std::string> settingsText = ReadFileText(options.buildSettingsFile, why);
    if (!settingsText) {
        return Result::Fail("the build settings: " + why);
    }
    Json settings = Json::parse(*settingsText, nullptr, false);
    if (settings.is_discarded() || !settings.is_object()) {
        return Result::Fail(options.buildSettingsFile.string() + " is not a JSON object of build settings");
    }
    Json descriptor = {{"applicationId", options.appId}, {"version", options.version}, {"buildSettings", settings}};
    if (hasStartScene) {
        descriptor["startScene"] = kStartScene;
    }
    text = descriptor.dump(2) + "\n";
    return Result::Success();
}

}  // namespace

Result BuildPackage(const PackageOptions& options)
{
    ZipBuilder zip;
    std::set<std::string> names;
    if (Result added = AddFolder(zip, names, options.assets, std::string(Engine::ApplicationPackage::kContentFolder), true);
        !added.Ok()) {
        return added;
    }
    if (options.resources) {
        if (Result added = AddFolder(zip, names, *options.resources,
                                     std::string(Engine::ApplicationPackage::kResourcesFolder), false);
            !added.Ok()) {
            return added;
        }
    }
    if (options.scenes) {
        if (Result added = AddFolder(zip, names, *options.scenes, "scenes/", false); !added.Ok()) {
            return added;
        }
        if (names.count(std::string(kStartScene)) == 0) {
            return Result::Fail(options.scenes->string() + " holds no start.json, the start scene");
        }
    }
    std::string descriptor;
    if (Result made = Descriptor(options, options.scenes.has_value(), descriptor); !made.Ok()) {
        return made;
    }
    zip.AddText(std::string(Engine::ApplicationPackage::kDescriptorName), descriptor);

    const fs::path temp = SiblingTempPath(options.out, "package");
    if (Result written = zip.WriteTo(temp); !written.Ok()) {
        return written;
    }
    std::error_code ec;
    Engine::ApplicationPackage check;
    if (!check.Open(temp.string())) {
        fs::remove(temp, ec);
        return Result::Fail("the written package does not open: " + check.ErrorText());
    }
    fs::rename(temp, options.out, ec);
    if (ec) {
        fs::remove(temp, ec);
        return Result::Fail("cannot replace " + options.out.string() + ": " + ec.message());
    }
    return Result::Success();
}

}  // namespace PelagoContent
