#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "player/PlayerOptions.h"

namespace Engine {
class ApplicationPackage;
}

namespace PelagoPlayer {

// The process set up to run a package: the package opened and made current, the application
// presenting itself as the Android player, the persistent data directory P made, the stored
// settings file chosen (outside P, so wiping P keeps them) and the logs routed (engine console
// and core log lines to standard error, the engine-side log files under P/Log).
//
//   PlayerSetup setup = PlayerSetup::Prepare(options, std::cerr);
//   if (!setup.Ok()) { return setup.exitStatus; }
struct PlayerSetup {
    std::shared_ptr<Engine::ApplicationPackage> package;
    std::string dataDir;       // P
    std::string settingsFile;  // the stored player settings
    std::string logDir;        // the engine-side log files
    int exitStatus = 0;        // non-zero when setup failed (the reason is already written)

    bool Ok() const { return exitStatus == 0; }

    static PlayerSetup Prepare(const PlayerOptions& options, std::ostream& err);

    // P for a package: $XDG_DATA_HOME (or ~/.local/share) + "/pelago/<applicationId>"; absent
    // when neither XDG_DATA_HOME nor HOME is set.
    static std::optional<std::string> DefaultDataDir(const std::string& applicationId);
    // The default settings file: $XDG_CONFIG_HOME (or ~/.config) + "/pelago/<applicationId>/settings.json";
    // absent when neither XDG_CONFIG_HOME nor HOME is set.
    static std::optional<std::string> DefaultSettingsFile(const std::string& applicationId);
    // Makes the folder and its missing parents, each new one 0700; false with `error` set.
    static bool MakePrivateDirectory(const std::string& path, std::string& error);
    // Readies the folder of a settings file. A file named on the command line gets only its own
    // folder made (0700), and only inside an existing writable folder, so a mistyped path makes
    // nothing at the root; the default's folders are made like P's. False with `error` set, also
    // when the path names a directory.
    static bool PrepareSettingsFolder(const std::string& file, bool namedOnTheCommandLine, std::string& error);
};

}  // namespace PelagoPlayer
