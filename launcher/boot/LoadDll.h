#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Routine.h"
#include "launcher/crypto/CLRCodeSignature.h"

namespace Engine {
class AssetBundle;
class SceneObject;
}  // namespace Engine
class CLRUpdateMgr;

// Not used by the launcher; a record the game code may fill.
struct KodexConfigData {
    std::string CSVersion;
    std::string CSMD5;
};

// The update phase and the game entry. Disabled in the start scene; the loading screen enables
// it (StartRun), which starts the update manager; when the installation is current it loads the
// supplementary metadata, the verified game module, the fixed-UI bundle and the main scene.
//
//   LoadDll::LoadFixedUI("UIRoot.prefab");   // a template of the fixed-UI bundle, or null
class LoadDll : public Engine::Cloneable<LoadDll, Engine::Behaviour> {
public:
    // The eleven metadata files, in registration order, each followed by ".bytes.dat".
    static const std::array<std::string_view, 11>& AOTMetaAssemblyFiles();

    static constexpr std::string_view kGameAssemblyFile = "Assembly-CSharp.dll.bytes.dat";
    static constexpr std::string_view kFixedUIBundleFile = "prefabs.dat";
    static constexpr std::string_view kMainBundleFile = "main.dat";
    static constexpr std::string_view kSignatureSuffix = CLRCodeSignature::kSignatureSuffix;

    // Kept for the rest of the process.
    static std::shared_ptr<Engine::AssetBundle> fixeduiAB;

    // Exists from the start routine until onComplete.
    std::unique_ptr<CLRUpdateMgr> clrUpdateMgr;

    LoadDll();
    LoadDll(const LoadDll& other);
    ~LoadDll() override;

    void onComplete();
    void StartGame();

    // The template `path` of the fixed-UI bundle; null when the bundle or the template is absent.
    static const Engine::SceneObject* LoadFixedUI(const std::string& path);

    // The decrypted bytes of fileName (looked up in lower case: P/assets/Kodex, then the package's
    // Kodex folder), or absent.
    static std::optional<std::vector<std::uint8_t>> GetFileBytes(const std::string& fileName);
    // As GetFileBytes, and only when the detached signature (looked up like the file: P, then the
    // package) verifies over the bytes read, with the build settings' code-signing key; absent
    // otherwise, with an error line.
    static std::optional<std::vector<std::uint8_t>> GetVerifiedFileBytes(const std::string& fileName);

protected:
    void Start() override;
    void Update() override;

private:
    // Where a hot-update file was found, as it is stored there (encrypted).
    struct StoredFile {
        std::vector<std::uint8_t> bytes;
        std::string place;        // the path it was read from, for log lines
        bool persistent = false;  // P/assets/Kodex, else the package's Kodex folder
    };

    Engine::Routine StartUpdatePhase();
    static void LoadMetadataForAOTAssemblies();
    static std::optional<StoredFile> ReadStoredFile(const std::string& lowerName);
    static std::optional<StoredFile> ReadSignature(const std::string& lowerName);
    // In place: a large file is not copied a second time.
    static std::optional<std::vector<std::uint8_t>> Decrypt(std::vector<std::uint8_t>&& bytes);
    bool LoadGameModule();
    // A file that failed at load is forgotten (P, local manifest, recorded version); then the offer.
    void FailEntry(std::initializer_list<std::string> lowerNames, std::string_view what);
    void OfferRetry();
    // "重试": the update check runs again, so what was forgotten is fetched anew.
    void RetryUpdate();

    // The update manager raises onComplete from its own routine: it is released one frame later,
    // not while that routine is still inside it.
    std::unique_ptr<CLRUpdateMgr> m_retiredUpdateMgr;
};
