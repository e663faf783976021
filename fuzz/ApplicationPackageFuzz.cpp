// Package bytes come from outside: opening them must fail cleanly or succeed, and every entry of an
// opened archive must read within the limit. The input is an entry list packed into a real archive,
// or raw archive bytes (see FuzzArchive.h).
#include "engine/storage/ApplicationPackage.h"

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/storage/BuiltInResources.h"
#include "engine/storage/ZipArchive.h"
#include "fuzz/support/FuzzArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::uint8_t> bytes = FuzzSupport::ArchiveBytes(data, size);

    Engine::ZipArchive zip;
    zip.SetMaxEntrySize(1024 * 1024);
    if (zip.OpenMemory(bytes)) {
        for (const std::string& name : zip.EntryNames()) {
            (void)zip.ReadBytes(name);
        }
    }

    auto package = std::make_shared<Engine::ApplicationPackage>();
    if (package->OpenMemory(bytes)) {
        (void)package->DescriptorValue("/buildSettings");
        for (const std::string& key : package->BuildSettingKeys()) {
            (void)package->BuildSetting(key);
        }
        const Engine::BuiltInResources resources(package);
        for (const std::string& name : resources.Names(Engine::BuiltInResources::kSpriteExtensions)) {
            (void)resources.LoadSprite(name);
        }
    }
    return 0;
}
