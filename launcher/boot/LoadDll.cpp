/*
 * Drives the launcher from its first frame to the loading of the game's main scene. A routine
 * passes the region's privacy gate and starts an update manager, which the frame update then
 * feeds; its completion leads into the game start, where metadata, game module, fixed-UI bundle
 * and main bundle are loaded in that order. Stored files are looked up in the persistent folder
 * first and in the package second, then decrypted, with a signature check before that for the game
 * module. When the module or a bundle fails, its stored files are forgotten and the user is
 * offered a retry, which runs a new update and enters the game start again.
 */
#include "launcher/boot/LoadDll.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "cslib/utility/Action.h"
#include "cslib/utility/Format.h"
#include "engine/core/Application.h"
#include "engine/core/ConsoleLog.h"
#include "engine/host/CrashReporter.h"
#include "engine/host/HostBridge.h"
#include "engine/host/HostCallError.h"
#include "engine/host/HostValue.h"
#include "engine/module/ModuleLoader.h"
#include "engine/module/SupplementaryMetadataRegistry.h"
#include "engine/scene/AssetBundle.h"
#include "engine/scene/SceneLoader.h"
#include "engine/storage/PackageFileReader.h"
#include "launcher/boot/CLRBuildSettings.h"
#include "launcher/boot/CLRIdentityFiles.h"
#include "launcher/boot/CLRUpdateString.h"
#include "launcher/boot/LoadingUI.h"
#include "launcher/crypto/AESHelper.h"
#include "launcher/crypto/CLRCodeSignature.h"
#include "launcher/download/CLRAssetDownloader.h"
#include "launcher/manifest/CLRManifest.h"
#include "launcher/manifest/CLRText.h"
#include "launcher/version/CLRRecovery.h"
#include "launcher/version/CLRUpdateMgr.h"

namespace fs = std::filesystem;
using Engine::ConsoleLog;

// Shared by all instances and kept after the start, because LoadFixedUI serves templates from it
// later.
std::shared_ptr<Engine::AssetBundle> LoadDll::fixeduiAB;

namespace {

// The player's activity class, whose static field holds the running activity.
constexpr std::string_view kPlayerActivityClass = "pelago.host.PlayerActivity";
constexpr std::string_view kKodexFolder = "Kodex/";
constexpr std::string_view kPersistentKodexFolder = "/assets/Kodex/";

// The main bundle stays loaded while its scene is being loaded and played.
std::shared_ptr<Engine::AssetBundle>& MainBundle()
{
    // Created empty on first use. StartGame assigns to the returned reference, which releases the
    // bundle held before.
    static std::shared_ptr<Engine::AssetBundle> bundle;
    return bundle;
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(const std::string& path)
{
    // An unreadable file gives nullopt, while an empty one gives an engaged, empty vector; callers
    // can tell the two apart.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return std::nullopt;
    }
    return bytes;
}

bool IsRegularFile(const std::string& path)
{
    std::error_code error;
    // The error_code overload does not throw on a file system error; such a path simply counts as
    // no regular file.
    return fs::is_regular_file(path, error);
}

std::string PersistentKodexPath(const std::string& lowerName)
{
    const std::string& p = Engine::Application::PersistentDataPath();
    // An empty result means there is no persistent folder, and callers must test for it before
    // using the path. With "/data/app" and "x.dll" the result is "/data/app/assets/Kodex/x.dll".
    return p.empty() ? std::string() : p + std::string(kPersistentKodexFolder) + lowerName;
}

void QuitApplication()
{
    Engine::Application::Quit();
}

}  // namespace

// The names lack the ".bytes.dat" ending that LoadMetadataForAOTAssemblies appends. The array size
// must follow the list: with fewer names than 11 the remaining entries would be empty views and
// would be looked up as files too.
const std::array<std::string_view, 11>& LoadDll::AOTMetaAssemblyFiles()
{
    static const std::array<std::string_view, 11> files{
        "BehaviourTree.Runtime.dll",
        "Tweening.dll",
        "StdCoreExtensions.dll",
        "StdSystem.dll",
        "ProtoSerializer.dll",
        "cspUtility.dll",
        "StdCore.dll",
        "u3dUtility.dll",
        "cspSecurity.dll",
        "u3dUI.dll",
        "Assembly-CSharp-firstpass.dll",
    };
    return files;
}

LoadDll::LoadDll() = default;

// A copy starts without an update phase of its own.
LoadDll::LoadDll(const LoadDll& other) : Cloneable(other) {}

LoadDll::~LoadDll()
{
    // Covers a component destroyed while its update is still running. A retired manager needs
    // nothing here, since onComplete has already unsubscribed from it.
    if (clrUpdateMgr) {
        clrUpdateMgr->onComplete -= CSLib::Utility::Action<>(this, &LoadDll::onComplete);
    }
}

void LoadDll::Start()
{
    StartRoutine(StartUpdatePhase());
}

Engine::Routine LoadDll::StartUpdatePhase()
{
    std::string region;
    if (const LoadingUI* screen = LoadingUI::Instance()) {
        region = screen->region;
    } else {
        // The privacy gate must not be skipped for want of the screen.
        ConsoleLog::Error("LoadDll: the loading screen is not started; the region is read from the identity files");
        region = CLRIdentityFiles::LoadGameRegion();
    }
    // Other regions, an empty one included, go on without asking the host.
    if (region == "CN") {
        bool passed = false;
        try {
            Engine::HostBridge& bridge = Engine::HostBridge::Instance();
            const std::shared_ptr<Engine::HostObject> activity =
                bridge.GetStatic(kPlayerActivityClass, "currentActivity").AsObject();
            passed = bridge.Call(activity, "isPAPassed").AsBool();
        } catch (const std::exception& failure) {
            // Unanswered is not accepted: the client ends as on a refusal.
            ConsoleLog::Error(std::string("LoadDll: the host did not answer isPAPassed: ") + failure.what());
        }
        if (!passed) {
            ConsoleLog::Info("没有同意隐私协议！！！");
            Engine::Application::Quit();
            co_return;
        }
    }

    Engine::CrashReporter::Init(Engine::Application::PersistentDataPath(), Engine::Application::Version());

    // Created only after the gate, so a refusal leaves clrUpdateMgr null and Update has nothing to
    // drive.
    clrUpdateMgr = std::make_unique<CLRUpdateMgr>();
    // Subscribed before Start, so a completion raised inside Start is not missed.
    clrUpdateMgr->onComplete += CSLib::Utility::Action<>(this, &LoadDll::onComplete);
    // If completion is raised inside this call, onComplete has moved the manager away by the time
    // it returns. Code added below must therefore not assume that clrUpdateMgr is still set.
    clrUpdateMgr->Start();
    co_await Engine::NextFrame();
}

void LoadDll::Update()
{
    // Dropped before the downloader is driven: a manager retired during the last frame has left
    // its own call stack by now. One retired by the OnUpdate below stays alive until the next
    // frame.
    m_retiredUpdateMgr.reset();
    if (clrUpdateMgr && clrUpdateMgr->mAssetDownloader) {
        clrUpdateMgr->mAssetDownloader->OnUpdate();
    }
}

void LoadDll::onComplete()
{
    // Runs inside a call of the manager that raised the event, so destroying it here would pull
    // the object from under its own code. It is parked in m_retiredUpdateMgr, and the null
    // clrUpdateMgr stops Update from driving it further.
    if (clrUpdateMgr) {
        clrUpdateMgr->onComplete -= CSLib::Utility::Action<>(this, &LoadDll::onComplete);
        m_retiredUpdateMgr = std::move(clrUpdateMgr);
    }
    ConsoleLog::Info("Kodex更新结束！ 开始游戏");
    StartGame();
}

// Entered again after every retried update, so the steps must bear repetition: a fixed-UI bundle
// that is already loaded is kept and an already loaded module counts as success.
void LoadDll::StartGame()
{
    if (LoadingUI* screen = LoadingUI::Instance()) {
        screen->SetProgress(1.0f, 1.0f);
    }
    ConsoleLog::Info("LoadMetadataForAOTAssemblies");
    LoadMetadataForAOTAssemblies();

    // Stored files go by lower-case names, so the names to forget must be lowered as well. The
    // signature goes together with the module, because the two have to match.
    const std::string moduleName = CLRText::LowerAscii(std::string(kGameAssemblyFile));
    if (!LoadGameModule()) {
        FailEntry({moduleName, moduleName + std::string(kSignatureSuffix)}, "game module");
        return;
    }

    if (!fixeduiAB || !fixeduiAB->IsLoaded()) {
        std::optional<std::vector<std::uint8_t>> prefabs = GetFileBytes(std::string(kFixedUIBundleFile));
        std::string error;
        // The bytes are moved out, but the optional stays engaged. That is why the log below can
        // still tell a bundle that failed to load from a file without a readable copy.
        fixeduiAB = prefabs ? Engine::AssetBundle::LoadFromMemory(std::move(*prefabs), &error) : nullptr;
        if (!fixeduiAB) {
            ConsoleLog::Error("LoadDll: the fixed-UI bundle {0} is not loaded: {1}", kFixedUIBundleFile,
                              prefabs ? error : std::string("no readable copy"));
            FailEntry({std::string(kFixedUIBundleFile)}, "fixed-UI bundle");
            return;
        }
    }

    std::optional<std::vector<std::uint8_t>> main = GetFileBytes(std::string(kMainBundleFile));
    std::shared_ptr<Engine::AssetBundle> bundle =
        main ? Engine::AssetBundle::LoadFromMemory(std::move(*main)) : nullptr;
    // A bundle without scenes counts as a failure too, since front() on an empty list would be
    // undefined.
    if (!bundle || bundle->ScenePaths().empty()) {
        ConsoleLog::Error("加载Main场景失败");
        // Otherwise the client would sit on a full bar with nothing left to press.
        FailEntry({std::string(kMainBundleFile)}, "main bundle");
        return;
    }
    // Stored before the load is requested: the local pointer ends with this method, while the
    // scene load goes on after it.
    MainBundle() = bundle;
    Engine::SceneLoader::LoadSceneAsync(bundle->ScenePaths().front());
}

bool LoadDll::LoadGameModule()
{
    // The module comes through the verified path, so an unsigned or altered file ends here and
    // does not reach the module loader.
    std::optional<std::vector<std::uint8_t>> module = GetVerifiedFileBytes(std::string(kGameAssemblyFile));
    if (!module) {
        return false;  // the reason is logged
    }
    std::string whyNot;
    const Engine::ModuleLoadResult result =
        Engine::ModuleLoader::LoadFromBytes(*module, CLRText::LowerAscii(std::string(kGameAssemblyFile)), &whyNot);
    // AlreadyLoaded occurs when an earlier attempt loaded the module and then failed on a bundle.
    // Treating it as an error would make every later retry fail.
    if (result != Engine::ModuleLoadResult::Ok && result != Engine::ModuleLoadResult::AlreadyLoaded) {
        ConsoleLog::Error("LoadDll: the game module {0} is not loaded ({1}): {2}", kGameAssemblyFile, result, whyNot);
        return false;
    }
    return true;
}

void LoadDll::FailEntry(std::initializer_list<std::string> lowerNames, std::string_view what)
{
    // The same bytes would fail the same way on every retry: they go, and the retry's update
    // check fetches them anew.
    CLRRecovery::ForgetHotUpdateFiles(std::vector<std::string>(lowerNames), what);
    OfferRetry();
}

// Repeats only the update, not StartUpdatePhase: the privacy gate was passed and the crash
// reporter set up before the first attempt. As there, the handler is added before Start.
void LoadDll::RetryUpdate()
{
    m_retiredUpdateMgr.reset();
    clrUpdateMgr = std::make_unique<CLRUpdateMgr>();
    clrUpdateMgr->onComplete += CSLib::Utility::Action<>(this, &LoadDll::onComplete);
    clrUpdateMgr->Start();
}

void LoadDll::OfferRetry()
{
    // Without the screen no retry can be chosen, so the client stays where it is after the log
    // line.
    LoadingUI* screen = LoadingUI::Instance();
    if (screen == nullptr) {
        ConsoleLog::Error("LoadDll: the game cannot be entered and there is no loading screen to ask the user");
        return;
    }
    screen->ShowConfirmDialog(CSLib::Utility::Action<>(&QuitApplication),
                              CSLib::Utility::Action<>(this, &LoadDll::RetryUpdate),
                              CLRUpdateString::APP_LUA_DOWNLOAD_FAIL, CLRUpdateString::APP_DOWNLOAD_TITLE_ALERT,
                              CLRUpdateString::APP_DOWNLOAD_BTN_RETRY, CLRUpdateString::APP_DOWNLOAD_BTN_QUIT, true);
}

// Runs before the game module is loaded. A failure here does not stop the start; the result of
// each file is only logged.
void LoadDll::LoadMetadataForAOTAssemblies()
{
    constexpr Engine::MetadataMode mode = Engine::MetadataMode::Superset;
    for (const std::string_view file : AOTMetaAssemblyFiles()) {
        // "StdCore.dll" is looked up as "stdcore.dll.bytes.dat", since GetFileBytes lowers the
        // name.
        const std::optional<std::vector<std::uint8_t>> bytes = GetFileBytes(std::string(file) + ".bytes.dat");
        // A file that is missing or does not decrypt is passed as an empty span, so it still gets
        // a result and a log line.
        const Engine::MetadataResult result = Engine::SupplementaryMetadataRegistry::Register(
            bytes ? std::span<const std::uint8_t>(*bytes) : std::span<const std::uint8_t>(), mode);
        ConsoleLog::Info("LoadMetadataForAOTAssembly:{0}. mode:{1} ret:{2}", file, mode, result);
    }
}

// Returns the bytes as stored, still encrypted, with the place they came from for later error
// lines. The name must already be in lower case.
std::optional<LoadDll::StoredFile> LoadDll::ReadStoredFile(const std::string& lowerName)
{
    // The manifests' rule: a name that could leave the Kodex folder names no hot-update file.
    if (!CLRManifest::IsSafeName(lowerName)) {
        ConsoleLog::Error("LoadDll: \"{0}\" names no hot-update file (it would leave the Kodex folder)", lowerName);
        return std::nullopt;
    }
    // A copy in the persistent folder wins over the packaged one. If it exists but cannot be read,
    // the lookup ends with nullopt and does not fall back to the package.
    if (const std::string p = PersistentKodexPath(lowerName); !p.empty() && IsRegularFile(p)) {
        ConsoleLog::Info("Load " + p + " from persistentDataPath");
        std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(p);
        if (!bytes) {
            ConsoleLog::Error("LoadDll: {0} cannot be read", p);
            return std::nullopt;
        }
        return StoredFile{std::move(*bytes), p, true};
    }
    const std::string r = std::string(kKodexFolder) + lowerName;
    const Engine::PackageFileReader reader;
    // The check only chooses the log line; the read below is tried in both cases.
    if (reader.Exists(r)) {
        ConsoleLog::Info("ReadAllBytes " + r + " from streamingAssets");
    } else {
        ConsoleLog::Info("ReadAllBytes " + r + " from AssetPack");
    }
    std::vector<std::uint8_t> bytes = reader.ReadAllBytes(r);
    // For the package, no bytes means no file. An empty file in the persistent folder is handed on
    // as found.
    if (bytes.empty()) {
        return std::nullopt;
    }
    return StoredFile{std::move(bytes), r, false};
}

std::optional<LoadDll::StoredFile> LoadDll::ReadSignature(const std::string& lowerName)
{
    // The lookup of the bytes it signs, P then the package: a module fetched into P again whose
    // signature equals the packaged one has no copy of it in P. Whatever the place, it is
    // verified over the bytes that are loaded.
    const std::string signatureName = lowerName + std::string(kSignatureSuffix);
    if (const std::string p = PersistentKodexPath(signatureName); !p.empty() && IsRegularFile(p)) {
        std::optional<std::vector<std::uint8_t>> bytes = ReadWholeFile(p);
        // As with the signed file, an unreadable persistent copy ends the lookup.
        return bytes ? std::optional<StoredFile>(StoredFile{std::move(*bytes), p, true}) : std::nullopt;
    }
    const std::string r = std::string(kKodexFolder) + signatureName;
    std::vector<std::uint8_t> bytes = Engine::PackageFileReader().ReadAllBytes(r);
    if (bytes.empty()) {
        return std::nullopt;
    }
    return StoredFile{std::move(bytes), r, false};
}

// Takes over the buffer, so callers must be done with the stored bytes first. Gives nullopt when
// decryption fails.
std::optional<std::vector<std::uint8_t>> LoadDll::Decrypt(std::vector<std::uint8_t>&& bytes)
{
    return AESHelper::Decrypt(std::move(bytes), CLRBuildSettings::CipherKey(), CLRBuildSettings::CipherIv());
}

// Serves the metadata files and the bundles. A missing file and one that does not decrypt both
// give nullopt, so callers can't tell them apart; the game module goes through
// GetVerifiedFileBytes.
std::optional<std::vector<std::uint8_t>> LoadDll::GetFileBytes(const std::string& fileName)
{
    std::optional<StoredFile> file = ReadStoredFile(CLRText::LowerAscii(fileName));
    if (!file) {
        return std::nullopt;
    }
    return Decrypt(std::move(file->bytes));
}

// Each way to fail writes its own error line, so LoadGameModule just returns false on nullopt.
std::optional<std::vector<std::uint8_t>> LoadDll::GetVerifiedFileBytes(const std::string& fileName)
{
    const std::string lowerName = CLRText::LowerAscii(fileName);
    std::optional<StoredFile> file = ReadStoredFile(lowerName);
    if (!file) {
        ConsoleLog::Error("LoadDll: {0} is not loaded: no readable copy", lowerName);
        return std::nullopt;
    }
    // Checked over the stored bytes, before anything of them is decrypted or run; a copy in P
    // that fails is not replaced by the packaged one, since P is where a tampered copy would be.
    const std::optional<StoredFile> signature = ReadSignature(lowerName);
    if (!signature) {
        ConsoleLog::Error("LoadDll: {0} is not loaded: its signature {0}{1} is missing (in P and in the package)",
                          lowerName, kSignatureSuffix);
        return std::nullopt;
    }
    std::string whyNot;
    // Must stay ahead of the decryption, which moves file->bytes away; the signature covers the
    // encrypted form.
    if (!CLRCodeSignature::Verify(file->bytes, signature->bytes, CLRBuildSettings::CodeSigningPublicKey(), &whyNot)) {
        ConsoleLog::Error("LoadDll: {0} is not loaded: its signature {1} does not verify ({2})", file->place,
                          signature->place, whyNot);
        return std::nullopt;
    }
    std::optional<std::vector<std::uint8_t>> plain = Decrypt(std::move(file->bytes));
    if (!plain) {
        ConsoleLog::Error("LoadDll: {0} is not loaded: it does not decrypt", file->place);
    }
    return plain;
}

// Null until StartGame has loaded the bundle. The path includes the ending, as in "UIRoot.prefab".
const Engine::SceneObject* LoadDll::LoadFixedUI(const std::string& path)
{
    return fixeduiAB ? fixeduiAB->LoadTemplate(path) : nullptr;
}
