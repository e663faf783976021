/*
 * Answers each identity value as trimmed text by asking several sources in turn and stopping at
 * the first that serves. getText runs its three steps inside one try block, so an exception in a
 * step ends the whole chain, is logged and yields the default; later sources are not asked.
 * GetGameVersion and LoadGameRegion call the package and resource readers directly, without that
 * try block, so an exception from a reader passes on to their caller.
 */
#include "launcher/boot/CLRIdentityFiles.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/storage/BuiltInResources.h"
#include "engine/storage/PackageFileReader.h"
#include "launcher/boot/CLRLog.h"
#include "launcher/manifest/CLRText.h"

namespace {

// The persistent copy: absent when there is none; an error is thrown as the lookup's failure.
std::optional<std::string> ReadPersistent(std::string_view fileName)
{
    const std::string& root = Engine::Application::PersistentDataPath();
    if (root.empty()) {
        return std::nullopt;
    }
    // A name that could leave P (absolute, or with a ".." part) names no persistent copy.
    const std::filesystem::path name(fileName);
    // The ".." test runs on the raw text, so it is stricter than a check of path parts: "a..b.txt"
    // is refused too.
    if (name.empty() || name.is_absolute() || fileName.find("..") != std::string_view::npos) {
        throw std::runtime_error("not a file name inside the persistent directory: " + name.string());
    }
    const std::filesystem::path path = std::filesystem::path(root) / name;
    std::error_code error;
    // With an error code, exists() returns false instead of throwing, so a path whose status
    // cannot be read counts as absent and getText goes on to the package.
    if (!std::filesystem::exists(path, error)) {
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(path, error)) {
        throw std::runtime_error("not a regular file: " + path.string());
    }
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Checked before the buffer is allocated, so a huge file costs no memory. Exactly 65536 bytes
    // still pass; 65537 throw.
    if (error || size > CLRIdentityFiles::kMaxFileBytes) {
        throw std::runtime_error("unreadable or larger than 64 KiB: " + path.string());
    }
    std::ifstream in(path, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    // A failed open and a file that shrank since its size was taken both end here, as a short read
    // sets the fail bit. An empty file reads zero bytes successfully and gives an empty string.
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) {
        throw std::runtime_error("cannot read " + path.string());
    }
    return CLRText::Trim(CLRText::FromOutside(bytes));
}

std::string ReadPackaged(std::string_view fileName)
{
    const Engine::PackageFileReader reader;
    return CLRText::Trim(CLRText::FromOutside(reader.ReadAllText(fileName)));
}

// The resource named like the file without its extension (and without folders, as a file name
// of the lookup has none); absent when there is no such text resource.
std::optional<std::string> ReadResource(std::string_view fileName)
{
    // Only the last extension goes: "op_id.txt" asks for "op_id".
    const std::string stem = std::filesystem::path(fileName).stem().string();
    const Engine::BuiltInResources resources;
    const std::optional<Engine::TextAsset> asset = resources.LoadText(stem);
    if (!asset) {
        return std::nullopt;
    }
    return CLRText::Trim(CLRText::FromOutside(asset->Text()));
}

}  // namespace

std::string CLRIdentityFiles::getText(std::string_view fileName, std::string_view defaultValue)
{
    try {
        // A persistent file that is empty after trimming counts as absent, so it cannot blank out
        // the packaged value.
        if (const std::optional<std::string> persistent = ReadPersistent(fileName);
            persistent && !persistent->empty()) {
            return *persistent;
        }
        if (std::string packaged = ReadPackaged(fileName); !packaged.empty()) {
            return packaged;
        }
        // Unlike the two steps before, a resource that exists is returned even when empty; the
        // default applies only when there is none.
        if (std::optional<std::string> resource = ReadResource(fileName)) {
            return *resource;
        }
    } catch (const std::exception& error) {
        CLRLog::Error(clrLogType::AA_Other, "identity file {0}: {1}",
                      {std::string(fileName), std::string(error.what())});
    }
    return std::string(defaultValue);
}

std::string CLRIdentityFiles::GetOpGameId()
{
    return getText("op_game_id.txt", "3091");
}
std::string CLRIdentityFiles::GetOpId()
{
    return getText("op_id.txt", "2150");
}
std::string CLRIdentityFiles::GetSuffix()
{
    return getText("suffix.txt", "");
}

std::string CLRIdentityFiles::GetGameVersion()
{
    if (std::string packaged = ReadPackaged("game_ver.txt"); !packaged.empty()) {
        return packaged;
    }
    return ReadResource("game_ver.txt").value_or(std::string());
}

std::string CLRIdentityFiles::LoadGameRegion()
{
    if (std::string packaged = ReadPackaged("game_region.txt"); !packaged.empty()) {
        return packaged;
    }
    // The fallback replaces an absent resource only; one that exists but is empty gives an empty
    // region.
    return ReadResource("game_region.txt").value_or("CN");
}
