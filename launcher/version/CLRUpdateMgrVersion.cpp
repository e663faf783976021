// Version loading, the reinstall check, the wipe of P and the seeding of the persistent manifests.
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "cslib/utility/AtomicFile.h"
#include "cslib/utility/CDebugOut.h"
#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/host/CrashReporter.h"
#include "engine/module/SemanticVersion.h"
#include "engine/net/WebRequest.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRIdentityFiles.h"
#include "launcher/manifest/CLRText.h"
#include "launcher/version/CLRConfig.h"
#include "launcher/version/CLRData.h"
#include "launcher/version/CLRUpdateMgr.h"

namespace fs = std::filesystem;

namespace {

// Larger than any version text the launcher accepts.
constexpr std::uintmax_t kMaxVersionFileBytes = 4096;

// The whole file when it is a regular file of at most maxBytes that can be read.
std::optional<std::string> ReadSmallFile(const std::string& path, std::uintmax_t maxBytes)
{
    std::error_code error;
    if (path.empty() || !fs::is_regular_file(path, error)) {
        return std::nullopt;
    }
    const std::uintmax_t size = fs::file_size(path, error);
    if (error || size > maxBytes) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text(static_cast<std::size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.gcount() != static_cast<std::streamsize>(text.size())) {
        return std::nullopt;
    }
    return text;
}

// A build number as the reinstall check reads it: a text that is not a 32-bit integer counts as 0.
std::int32_t BuildNumber(const std::string& text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && last == end ? value : 0;
}

// P must name a folder of its own: never the empty text (the working folder) or a root.
bool IsWipeablePersistentRoot(const std::string& p)
{
    if (p.empty()) {
        return false;
    }
    const fs::path normal = fs::path(p).lexically_normal();
    return !normal.empty() && normal.has_relative_path() && normal != normal.root_path();
}

}  // namespace

std::string CLRUpdateMgr::PersistPath(const std::string& name)
{
    const std::string& p = Engine::Application::PersistentDataPath();
    return p.empty() ? std::string() : p + "/" + name;
}

void CLRUpdateMgr::WriteGameVersionFile(const std::string& text)
{
    const std::string path = PersistPath(kGameVersionFile);
    if (path.empty()) {
        return;
    }
    std::string whyNot;
    if (!CSLib::Utility::AtomicFile::Replace(path, text, whyNot)) {
        Engine::ConsoleLog::Error("game version file {0} not written: {1}", path, whyNot);
    }
}

bool CLRUpdateMgr::LoadVersion()
{
    std::string input = GetGameVersion();
    if (input.empty()) {
        input = Engine::Application::Version();
    }
    std::string whyNot;
    if (auto packaged = Engine::SemanticVersion::ParseLenient(input, &whyNot)) {
        CLRData::AppVersion = *packaged;
    } else {
        Engine::ConsoleLog::Error("packaged game version \"{0}\" is not a version ({1}); keeping {2}", input, whyNot,
                                  CLRData::AppVersion.ToString());
    }
    CLRData::GameVersionStr = CLRData::AppVersion.BaseVersion().ToString();

    const std::string path = PersistPath(kGameVersionFile);
    std::error_code error;
    if (!path.empty() && fs::exists(fs::symlink_status(path, error))) {
        std::optional<std::string> text = ReadSmallFile(path, kMaxVersionFileBytes);
        if (text) {
            input = std::move(*text);
        }
        std::optional<Engine::SemanticVersion> persisted;
        if (text) {
            persisted = Engine::SemanticVersion::ParseStrict(input, &whyNot);
        } else {
            whyNot = "the file cannot be read";
        }
        if (!persisted) {
            // Nothing says which build prepared P, so it is treated as another build's.
            Engine::ConsoleLog::Error("{0} holds no version ({1}); the persistent data is wiped", path, whyNot);
            DeleteAppData();
            CLRData::PersistAppVersion = CLRData::AppVersion;
            return false;
        }
        CLRData::PersistAppVersion = *persisted;
        return true;
    }
    WriteGameVersionFile(input);
    if (auto persisted = Engine::SemanticVersion::ParseStrict(input, &whyNot)) {
        CLRData::PersistAppVersion = *persisted;
        return true;
    }
    // A packaged text only the lenient reading accepts ("1.2"): P is fresh, record the full form.
    Engine::ConsoleLog::Error("game version \"{0}\" is not a strict version ({1}); recorded as {2}", input, whyNot,
                              CLRData::AppVersion.ToString());
    WriteGameVersionFile(CLRData::AppVersion.ToString());
    CLRData::PersistAppVersion = CLRData::AppVersion;
    return false;
}

Engine::Routine CLRUpdateMgr::CheckReinstall()
{
    Engine::WebRequest request(CLRConsts::PackageAppConfigPath());
    co_await request.Send();
    // Both parses only validate: their errors reach the launcher log, the records are not kept.
    if (request.Error().empty()) {
        (void)CLRConfig::ParseAppConfig(request.Text());
        if (std::optional<std::string> local = ReadLocalConfigText()) {
            (void)CLRConfig::ParseAppConfig(*local);
        }
    }

    const Engine::SemanticVersion& app = CLRData::AppVersion;
    const Engine::SemanticVersion& persist = CLRData::PersistAppVersion;
    if (app.BaseVersion() == persist.BaseVersion()) {
        Engine::ConsoleLog::Info("底包app版本号相同,需要比较build号 " + app.BuildMetadata() + " : " +
                                 persist.BuildMetadata());
        const std::int32_t appBuild = BuildNumber(app.BuildMetadata());
        const std::int32_t persistBuild = BuildNumber(persist.BuildMetadata());
        if (appBuild != persistBuild) {
            Engine::ConsoleLog::Info("底包 build号 不等于 读写目录 build号,删除各种本地配置文件 {0} : {1} ", appBuild,
                                     persistBuild);
            DeleteAppData();
        }
    } else {
        Engine::ConsoleLog::Info("底包app版本不同于读写目录app版本,删除各种本地配置文件 ");
        DeleteAppData();
    }
}

void CLRUpdateMgr::DeleteAppData()
{
    const std::string& p = Engine::Application::PersistentDataPath();
    std::error_code error;
    if (!IsWipeablePersistentRoot(p) || !fs::is_directory(fs::symlink_status(p, error))) {
        // The player hands over P resolved; a link here would only be emptied through the link.
        if (!p.empty() && fs::is_symlink(fs::symlink_status(p, error))) {
            Engine::ConsoleLog::Error("{0} is a link; the persistent data is not wiped", p);
        }
        return;
    }
    // Files (and links, which are removed as links) first, then folders; the first failure ends it.
    // The version file is not removed but replaced at the end: a client killed mid-wipe still finds
    // the other build's version and wipes again, instead of taking the leftovers for this build's.
    [&] {
        std::vector<fs::path> folders;
        std::vector<fs::path> files;
        for (fs::directory_iterator it(p, error), end; !error && it != end; it.increment(error)) {
            const fs::file_status status = it->symlink_status(error);
            if (error) {
                return;
            }
            if (fs::is_directory(status)) {
                folders.push_back(it->path());
            } else if (it->path().filename() != kGameVersionFile) {
                files.push_back(it->path());
            }
        }
        if (error) {
            return;
        }
        for (const fs::path& file : files) {
            if (!fs::remove(file, error) || error) {
                return;
            }
        }
        for (const fs::path& folder : folders) {
            // remove_all never follows a link: a link inside is removed, not what it points to.
            if (fs::remove_all(folder, error) == static_cast<std::uintmax_t>(-1) || error) {
                return;
            }
        }
    }();
    WriteGameVersionFile(CLRData::AppVersion.ToString());
    ReopenDiagnostics();
}

void CLRUpdateMgr::ReopenDiagnostics()
{
    // The log files and the crash folder were in P: lines would go to unlinked files and a
    // crash report to a removed folder for the rest of this run.
    CSLib::Utility::CDebugOut::Default()->ReopenFiles();
    const std::string& p = Engine::Application::PersistentDataPath();
    if (Engine::CrashReporter::IsInstalled() && !p.empty() &&
        fs::path(Engine::CrashReporter::ReportDirectory()).parent_path() == fs::path(p)) {
        (void)Engine::CrashReporter::Init(p, Engine::Application::Version());
    }
}

Engine::Routine CLRUpdateMgr::SeedPersistentManifests()
{
    const std::pair<const std::string*, const std::string*> copies[] = {
        {&CLRConsts::PackageABManifestPath(), &CLRConsts::PersistABManifestPath()},
        {&CLRConsts::PackageAudioManifestPath(), &CLRConsts::PersistAudioWakeManifestPath()},
        {&CLRConsts::PackageKodexManifestPath(), &CLRConsts::PersistKodexManifestPath()},
        {&CLRConsts::PackageTableManifestPath(), &CLRConsts::PersistTableManifestPath()},
    };
    for (const auto& [from, to] : copies) {
        if (to->empty()) {
            continue;
        }
        std::error_code error;
        if (std::filesystem::exists(*to, error)) {
            // Without AppConfig.txt a run was cut off after its downloads were recorded: that
            // manifest describes the files in P, the package's would vouch for bytes P no longer holds.
            Engine::ConsoleLog::Info("manifest {0} kept: it describes the files already in P", *to);
            continue;
        }
        Engine::WebRequest request(*from);
        co_await request.Send();
        if (!request.Error().empty()) {
            continue;
        }
        std::string whyNot;
        if (!CSLib::Utility::AtomicFile::Replace(*to, CLRText::FromOutside(request.Text()), whyNot)) {
            Engine::ConsoleLog::Error("manifest {0} not seeded: {1}", *to, whyNot);
        }
    }
}
