/*
 * Gets the process ready to run one package. Prepare opens the package first, because its
 * application ID is part of the default paths, then picks, checks and creates the data directory
 * and the settings folder. Only when all of that has worked does it write the engine's
 * process-wide state, ending with the log output and the UI components. The path helpers report
 * failure through a text or an absent value, and Prepare turns that into a message and an exit
 * status.
 */
#include "player/PlayerSetup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "engine/core/Application.h"
#include "engine/storage/ApplicationPackage.h"
#include "engine/storage/StoredSettings.h"
#include "player/PlayerExit.h"
#include "udlib/ui/UiComponents.h"
#include "udlib/utility/CDebugOut.h"

namespace PelagoPlayer {

namespace fs = std::filesystem;

namespace {

// Works on the text of the path, so the path need not exist yet: from /home/u, "data/../p/"
// becomes "/home/u/p". The trailing slash has to go because parent_path of "/a/b/" is "/a/b" and
// not "/a", which would give PrepareSettingsFolder the wrong folder. The size test keeps the root
// "/" whole.
std::string Normalised(const std::string& path)
{
    std::error_code error;
    fs::path absolute = fs::absolute(path, error);
    if (error) {
        absolute = path;
    }
    std::string text = absolute.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

// Compares whole path parts rather than leading characters. For folder /d, the file /d/s.json is
// "s.json" relative to it and inside, while /d2/s.json is "../d2/s.json" and outside. The folder
// itself gives "." and counts as inside.
bool IsInside(const std::string& path, const std::string& folder)
{
    const fs::path relative = fs::path(path).lexically_relative(folder);
    return !relative.empty() && *relative.begin() != "..";
}

}  // namespace

std::optional<std::string> PlayerSetup::DefaultDataDir(const std::string& applicationId)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over as if it were unset, and HOME is tried next.
    if (dataHome != nullptr && dataHome[0] == '/') {
        return std::string(dataHome) + "/pelago/" + applicationId;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] == '\0') {
        return std::nullopt;
    }
    return std::string(home) + "/.local/share/pelago/" + applicationId;
}

std::optional<std::string> PlayerSetup::DefaultSettingsFile(const std::string& applicationId)
{
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // This only decides whether a default exists; the path is built by
    // StoredSettings::DefaultPath, so the two must agree on which variables count.
    if ((configHome == nullptr || configHome[0] != '/') && (home == nullptr || home[0] == '\0')) {
        return std::nullopt;
    }
    return Engine::StoredSettings::DefaultPath(applicationId);
}

bool PlayerSetup::PrepareSettingsFolder(const std::string& file, bool namedOnTheCommandLine, std::string& error)
{
    std::error_code ignored;
    // The error_code overloads keep these queries from throwing; one that fails reads as "no".
    if (fs::is_directory(file, ignored)) {
        error = file + " is a directory, not a settings file";
        return false;
    }
    const fs::path folder = fs::path(file).parent_path();
    if (!namedOnTheCommandLine) {
        return MakePrivateDirectory(folder.string(), error);
    }
    if (fs::is_directory(folder, ignored)) {
        if (::access(folder.c_str(), W_OK) != 0) {
            error = folder.string() + ": the settings file's folder is not writable";
            return false;
        }
        return true;
    }
    const fs::path parent = folder.parent_path();
    if (fs::exists(folder, ignored) || !fs::is_directory(parent, ignored) || ::access(parent.c_str(), W_OK) != 0) {
        error = folder.string() +
                ": the settings file's folder does not exist, and only a folder inside an existing "
                "writable folder is made";
        return false;
    }
    // EEXIST is accepted because another process may have made the folder since the test above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = folder.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool PlayerSetup::MakePrivateDirectory(const std::string& path, std::string& error)
{
    fs::path built;
    // Builds the path one part at a time, for /home/u/p trying "/", "/home", "/home/u" and
    // "/home/u/p". Parts that exist already keep their mode; 0700 applies to the new ones.
    for (const fs::path& part : fs::path(path)) {
        built /= part;
        if (::mkdir(built.c_str(), 0700) == 0 || errno == EEXIST) {
            continue;
        }
        error = built.string() + ": " + std::strerror(errno);
        return false;
    }
    // mkdir answers EEXIST for a plain file as well, so the loop can end without a directory at
    // the path.
    std::error_code statusError;
    if (!fs::is_directory(path, statusError)) {
        error = path + ": exists and is not a directory";
        return false;
    }
    return true;
}

PlayerSetup PlayerSetup::Prepare(const PlayerOptions& options, std::ostream& err)
{
    PlayerSetup setup;
    // Returns a copy of the setup as far as it got. The package is stored only on the last step,
    // so a failed setup never holds one.
    auto fail = [&](int status, const std::string& message) {
        err << "pelago-player: " << message << '\n';
        setup.exitStatus = status;
        return setup;
    };

    auto package = std::make_shared<Engine::ApplicationPackage>();
    if (!package->Open(options.packagePath)) {
        return fail(PlayerExit::kPackage, package->ErrorText());
    }
    const std::string& appId = package->ApplicationId();

    std::optional<std::string> dataDir = options.dataDir ? options.dataDir : DefaultDataDir(appId);
    // An option given as an empty text is present but empty, and is refused here rather than
    // resolved against the current directory.
    if (!dataDir || dataDir->empty()) {
        return fail(PlayerExit::kFailure, "no data directory: set HOME or XDG_DATA_HOME, or pass --data-dir DIR");
    }
    setup.dataDir = Normalised(*dataDir);
    std::optional<std::string> settingsFile = options.settingsFile ? options.settingsFile : DefaultSettingsFile(appId);
    if (!settingsFile || settingsFile->empty()) {
        return fail(PlayerExit::kFailure, "no settings file: set HOME or XDG_CONFIG_HOME, or pass --settings FILE");
    }
    setup.settingsFile = Normalised(*settingsFile);
    std::string error;
    // Whether the option was given picks the strict rule for a named file or the making of all
    // parents for the default.
    if (!PrepareSettingsFolder(setup.settingsFile, options.settingsFile.has_value(), error)) {
        return fail(PlayerExit::kFailure, "cannot use the settings file " + setup.settingsFile + ": " + error);
    }
    if (!MakePrivateDirectory(setup.dataDir, error)) {
        return fail(PlayerExit::kFailure, "cannot make the data directory " + error);
    }
    // Resolved once: the wipe of a replaced package refuses a P that is a link, and the files of
    // the old build would then stay. Links inside P stay links.
    std::error_code resolveError;
    // canonical needs an existing path, so this can only follow the making of the directory. The
    // log folder and the engine's persistent path are taken from the resolved form.
    const fs::path resolved = fs::canonical(setup.dataDir, resolveError);
    if (resolveError) {
        return fail(PlayerExit::kFailure,
                    "cannot resolve the data directory " + setup.dataDir + ": " + resolveError.message());
    }
    setup.dataDir = resolved.string();
    if (IsInside(setup.settingsFile, setup.dataDir)) {
        // Allowed, but a wipe of the data directory (a replaced package) then loses the settings.
        err << "pelago-player: warning: the settings file " << setup.settingsFile
            << " lies inside the data directory; a wipe of that directory loses it\n";
    }
    setup.logDir = setup.dataDir + "/Log";

    // Nothing from here on returns a failure. The persistent path has to be set before the log
    // default is created below, since the log files go beneath it.
    Engine::ApplicationPackage::SetCurrent(package);
    Engine::Application::SetPlatform(Engine::PlayerPlatform::AndroidPlayer);
    Engine::Application::SetDataPath(package->Path());
    Engine::Application::SetPersistentDataPath(setup.dataDir);
    Engine::Application::SetIdentifier(appId);
    Engine::Application::SetVersion(package->VersionText());
    Engine::Application::SetHeadless(options.headless);
    Engine::StoredSettings::Instance().SetFilePath(setup.settingsFile);
    // The engine-side output becomes the core log's default now that P is known: its lines reach
    // the engine console (standard error) and its files go to P/Log.
    (void)UDLib::Utility::CDebugOut::Default();
    // Scenes and bundles may place the UI components before any game module is loaded.
    (void)UDLib::UI::UiComponents::RegisteredInShared();

    setup.package = std::move(package);
    return setup;
}

}  // namespace PelagoPlayer
