/*
 * Packs the asset, resource and scene folders with a generated descriptor into one zip archive.
 * Output checks run first; each folder then adds its files to the ZipBuilder and its entry names
 * to one shared set. That set, not the disk, is what the start scene and required file checks
 * consult, so they must follow the folder steps. The archive is written under a temporary name,
 * opened as a test and only then moved to the requested path, so a failed check leaves an existing
 * package in place.
 */
#include "tools/content/PackageBuilder.h"

#include <set>
#include <system_error>

#include <nlohmann/json.hpp>

#include "cslib/utility/AtomicFile.h"
#include "engine/storage/ApplicationPackage.h"
#include "launcher/manifest/CLRText.h"
#include "tools/content/FileIo.h"
#include "tools/content/JsonText.h"
#include "tools/content/OutputGuard.h"
#include "tools/content/SourceFiles.h"
#include "tools/content/ZipBuilder.h"

namespace PelagoContent {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr std::string_view kStartScene = "scenes/start.json";
constexpr std::string_view kHotUpdateFolder = "Kodex/";
constexpr std::string_view kPackagedConfig = "AppConfig.txt";
constexpr std::string_view kRequiredContentFiles[] = {"op_game_id.txt", "op_id.txt", "game_ver.txt", kPackagedConfig};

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
        // Only the part after the prefix is lowered: "Kodex/UI/Main.bin" becomes
        // "Kodex/ui/main.bin". The prefix test is case-sensitive, so names under "kodex/" stay as
        // they are.
        if (lowerHotUpdate && name.starts_with(kHotUpdateFolder)) {
            name = std::string(kHotUpdateFolder) + CLRText::LowerAscii(name.substr(kHotUpdateFolder.size()));
        }
        const std::string entry = prefix + name;
        // Lowering can make two files meet, such as "Kodex/A.bin" and "Kodex/a.bin". The set
        // catches this before the zip gets a second entry of the same name.
        if (!names.insert(entry).second) {
            return Result::Fail("\"" + file.name + "\" in " + folder.string() + " gives the entry " + entry +
                                " twice (names below Kodex/ are stored in lower case)");
        }
        zip.AddFile(entry, file.path);
    }
    return Result::Success();
}

Result ReadBuildSettings(const std::string& given, Json& settings)
{
    // The brace must be the very first character; text with a space before it is taken as a path.
    // CheckOutput makes the same test, and the two must agree on what is a file.
    if (given.starts_with('{')) {
        return ParseJsonText(given, "--build-settings", settings);
    }
    std::string why;
    std::optional<std::string> text = ReadFileText(given, why);
    if (!text) {
        return Result::Fail("the build settings: " + why);
    }
    return ParseJsonText(*text, given, settings);
}

Result Descriptor(const PackageOptions& options, bool hasStartScene, std::string& text)
{
    if (!Engine::ApplicationPackage::IsValidApplicationId(options.appId)) {
        return Result::Fail("--app-id \"" + options.appId + "\" must be letters, digits, '.', '_' or '-'");
    }
    if (options.version.empty()) {
        return Result::Fail("--version must not be empty");
    }
    Json settings;
    if (Result read = ReadBuildSettings(options.buildSettings, settings); !read.Ok()) {
        return read;
    }
    // An array or a number is valid JSON and passes the parser, so the shape needs its own check.
    if (!settings.is_object()) {
        return Result::Fail("the build settings must be a JSON object ({\"serverCdn\": ...})");
    }
    Json descriptor = {{"applicationId", options.appId}, {"version", options.version}, {"buildSettings", settings}};
    if (hasStartScene) {
        descriptor["startScene"] = kStartScene;
    }
    // nlohmann::json keeps object keys sorted, so the order of keys in the given settings does not
    // change the text.
    text = descriptor.dump(2) + "\n";
    return Result::Success();
}

// The launcher reads these from the content root (an identity file may instead be a built-in
// resource, which it consults next); without them it would ask a server other than the game's.
Result CheckRequiredFiles(const PackageOptions& options, const std::set<std::string>& names)
{
    const std::string content(Engine::ApplicationPackage::kContentFolder);
    const std::string resources(Engine::ApplicationPackage::kResourcesFolder);
    std::string missing;
    for (const std::string_view file : kRequiredContentFiles) {
        const bool identity = file != kPackagedConfig;
        // An identity file counts from either folder, while AppConfig.txt counts only from the
        // content root. With op_id.txt and AppConfig.txt both present just among the resources,
        // only AppConfig.txt is reported. All missing names are gathered so that one run tells the
        // whole list.
        if (names.count(content + std::string(file)) == 0 &&
            !(identity && names.count(resources + std::string(file)) != 0)) {
            missing += (missing.empty() ? "" : ", ") + std::string(file);
        }
    }
    if (!missing.empty()) {
        return Result::Fail("--assets " + options.assets.string() + " lacks " + missing +
                            ": the launcher needs the identity files (op_game_id.txt, op_id.txt, game_ver.txt) and "
                            "the packaged version-control record (AppConfig.txt)");
    }
    return Result::Success();
}

// Where the package may not be written: over one of its inputs, or inside a folder it packs.
Result CheckOutput(const PackageOptions& options)
{
    std::vector<fs::path> inputs;
    // Inline settings name no file, so there is no input to protect; treating the JSON text as a
    // path would be meaningless.
    if (!options.buildSettings.starts_with('{')) {
        inputs.emplace_back(options.buildSettings);
    }
    if (std::string why = WhyOutputRefused(options.out, "--out", inputs); !why.empty()) {
        return Result::Fail(why);
    }
    // The assets folder is always set; the two optional folders are skipped when absent. The
    // option name travels with each folder so that the message can say which one was hit.
    const std::pair<const char*, const std::optional<fs::path>> folders[] = {
        {"--assets", options.assets}, {"--resources", options.resources}, {"--scenes", options.scenes}};
    for (const auto& [option, folder] : folders) {
        if (folder && IsWithin(options.out, *folder)) {
            return Result::Fail("--out " + options.out.string() + " lies inside " + option + " " + folder->string() +
                                "; write the package outside the folders it packs");
        }
    }
    return Result::Success();
}

}  // namespace

Result BuildPackage(const PackageOptions& options)
{
    // This comes before any folder is listed, so a refused output path costs no packing work.
    if (Result checked = CheckOutput(options); !checked.Ok()) {
        return checked;
    }
    ZipBuilder zip;
    std::set<std::string> names;
    if (Result added =
            AddFolder(zip, names, options.assets, std::string(Engine::ApplicationPackage::kContentFolder), true);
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
        // Entries are stored with their prefix, so the file looked for is start.json directly in
        // the scenes folder. This also guarantees that the startScene written by Descriptor names
        // an entry of the archive.
        if (names.count(std::string(kStartScene)) == 0) {
            return Result::Fail(options.scenes->string() + " holds no start.json, the start scene");
        }
    }
    if (Result complete = CheckRequiredFiles(options, names); !complete.Ok()) {
        return complete;
    }
    std::string descriptor;
    if (Result made = Descriptor(options, options.scenes.has_value(), descriptor); !made.Ok()) {
        return made;
    }
    zip.AddText(std::string(Engine::ApplicationPackage::kDescriptorName), descriptor);

    // The temporary name stands beside the output, so the finished archive is moved within one
    // folder and the old package stays until then.
    const fs::path temp = CSLib::Utility::AtomicFile::UniqueSibling(options.out, "package");
    if (Result written = zip.WriteTo(temp); !written.Ok()) {
        return written;
    }
    std::error_code ec;
    Engine::ApplicationPackage check;
    // A package that does not open is deleted under its temporary name. The removal reports into
    // ec, which is not read, so the caller gets the reason from ErrorText.
    if (!check.Open(temp.string())) {
        fs::remove(temp, ec);
        return Result::Fail("the written package does not open: " + check.ErrorText());
    }
    std::string why;
    if (!CSLib::Utility::AtomicFile::MoveIntoPlace(temp, options.out, why)) {
        return Result::Fail(why);
    }
    return Result::Success();
}

}  // namespace PelagoContent
