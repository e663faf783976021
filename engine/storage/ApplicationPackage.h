#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/storage/ZipArchive.h"

namespace Engine {

// The installed application: a zip archive with
//   app.json     identity and build settings (below)
//   assets/      the content root: identity files, packaged configuration and manifests, Kodex/
//   resources/   built-in resources (see BuiltInResources)
//   the start scene, named by app.json.
//
// app.json is a JSON object: "applicationId" (text of letters, digits, ".", "_" and "-"; it names
// folders on disk), "version" (text), optional "startScene" (entry path) and optional
// "buildSettings" (an object; each value is read as text — a string as it stands, any other
// value as its JSON text).
//
//   auto package = std::make_shared<Engine::ApplicationPackage>();
//   if (!package->Open(path)) { fail(package->ErrorText()); }  // a clear reason, never a crash
//   Engine::ApplicationPackage::SetCurrent(package);
class ApplicationPackage {
public:
    static constexpr std::string_view kDescriptorName = "app.json";
    static constexpr std::string_view kContentFolder = "assets/";
    static constexpr std::string_view kResourcesFolder = "resources/";

    ApplicationPackage();
    ~ApplicationPackage();
    ApplicationPackage(const ApplicationPackage&) = delete;
    ApplicationPackage& operator=(const ApplicationPackage&) = delete;

    // Open and validate a package file; false with ErrorText for a missing file, a file that is not
    // a zip archive, or a missing or malformed app.json.
    bool Open(const std::string& path);
    // The same for a package held in memory (tests, packages built on the fly).
    bool OpenMemory(std::vector<std::uint8_t> bytes);

    bool IsOpen() const { return m_open; }
    const std::string& ErrorText() const { return m_error; }
    // The absolute path of the package file; empty for a package in memory.
    const std::string& Path() const { return m_path; }

    const std::string& ApplicationId() const { return m_applicationId; }
    const std::string& VersionText() const { return m_versionText; }
    // The start scene's entry path; empty when app.json names none.
    const std::string& StartScene() const { return m_startScene; }

    // A build setting as text; absent when app.json has no such key.
    std::optional<std::string> BuildSetting(std::string_view key) const;
    std::string BuildSettingOr(std::string_view key, std::string_view fallback) const;
    std::vector<std::string> BuildSettingKeys() const;

    // For callers that need structure: the value at a JSON pointer ("/buildSettings/endpoints/0")
    // as text (a string as it stands, anything else as JSON text); absent when there is none.
    std::optional<std::string> DescriptorValue(std::string_view jsonPointer) const;
    // The whole app.json as stored.
    const std::string& DescriptorText() const { return m_descriptorText; }

    // The content root C as a URL for web requests: "jar:file://<package path>!/assets/"; empty for
    // a package in memory.
    std::string ContentRootUrl() const;
    const ZipArchive& Archive() const { return m_archive; }

    // The package the player opened, shared by the package file reader and the built-in resources;
    // null until the player sets it.
    static std::shared_ptr<const ApplicationPackage> Current();
    static void SetCurrent(std::shared_ptr<const ApplicationPackage> package);

    // True for an identifier that is safe as one folder name.
    static bool IsValidApplicationId(std::string_view id);

private:
    bool ReadDescriptor(const std::string& where);
    bool Fail(std::string text);

    ZipArchive m_archive;
    std::string m_path;
    bool m_open = false;
    std::string m_error;
    std::string m_descriptorText;
    std::string m_applicationId;
    std::string m_versionText;
    std::string m_startScene;
    std::map<std::string, std::string, std::less<>> m_buildSettings;
};

}  // namespace Engine
