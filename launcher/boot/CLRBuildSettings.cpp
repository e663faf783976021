/*
 * Named getters over one lookup in the current package's build settings. Nothing is cached here:
 * each call asks for the current package again, so after a package switch the next call sees the
 * new values. Callers that keep a result, as CLRConsts does with the endpoints, keep the old one.
 */
#include "launcher/boot/CLRBuildSettings.h"

#include "engine/storage/ApplicationPackage.h"
#include "launcher/crypto/AESHelper.h"

std::string CLRBuildSettings::Get(std::string_view key, std::string_view fallback)
{
    // Holding the shared pointer keeps the package alive during the lookup.
    const std::shared_ptr<const Engine::ApplicationPackage> package = Engine::ApplicationPackage::Current();
    if (!package) {
        return std::string(fallback);
    }
    return package->BuildSettingOr(key, fallback);
}

std::string CLRBuildSettings::ServerCdn()
{
    return Get(kServerCdn);
}
std::string CLRBuildSettings::ServerCdn2()
{
    return Get(kServerCdn2);
}
std::string CLRBuildSettings::VersionUrlCN()
{
    return Get(kVersionUrl);
}
std::string CLRBuildSettings::VersionUrlOtherRegions()
{
    return Get(kVersionUrlOtherRegions);
}

std::string CLRBuildSettings::VersionUrlFor(std::string_view region)
{
    // Anything but the exact text "CN", "cn" included, gets the other endpoint.
    return region == "CN" ? VersionUrlCN() : VersionUrlOtherRegions();
}

std::string CLRBuildSettings::ServerListUrl()
{
    return Get(kServerListUrl);
}
std::string CLRBuildSettings::NoticeUrl()
{
    return Get(kNoticeUrl);
}
std::string CLRBuildSettings::CipherKey()
{
    return Get(kCipherKey, AESHelper::DefaultKey());
}
std::string CLRBuildSettings::CipherIv()
{
    return Get(kCipherIv, AESHelper::DefaultIv());
}
std::string CLRBuildSettings::CodeSigningPublicKey()
{
    return Get(kCodeSigningPublicKey);
}
