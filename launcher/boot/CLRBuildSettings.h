#pragma once

#include <string>
#include <string_view>

// The launcher's build settings, read from the "buildSettings" object of the current package's
// app.json (Engine::ApplicationPackage::Current()); a key that is missing, or no package at all,
// gives the default below. Endpoints are host name and path without a scheme and without a query.
//
//   std::string key = CLRBuildSettings::CipherKey();          // the packaged key, or the default
//   std::string url = CLRBuildSettings::VersionUrlFor(region); // "CN" or every other region
class CLRBuildSettings {
public:
    CLRBuildSettings() = delete;

    // app.json keys.
    static constexpr std::string_view kServerCdn = "serverCdn";    // download line 1
    static constexpr std::string_view kServerCdn2 = "serverCdn2";  // download line 2
    static constexpr std::string_view kVersionUrl = "versionUrl";  // region "CN"
    static constexpr std::string_view kVersionUrlOtherRegions = "versionUrlOtherRegions";
    static constexpr std::string_view kServerListUrl = "serverListUrl";  // with scheme
    static constexpr std::string_view kNoticeUrl = "noticeUrl";          // with scheme
    static constexpr std::string_view kCipherKey = "PublicKey";
    static constexpr std::string_view kCipherIv = "Iv";
    static constexpr std::string_view kCodeSigningPublicKey = "codeSigningPublicKey";

    static std::string ServerCdn();
    static std::string ServerCdn2();
    static std::string VersionUrlCN();
    static std::string VersionUrlOtherRegions();
    // The version-control endpoint of a region: the "CN" value for "CN" (compared exactly), the
    // other value for every other region.
    static std::string VersionUrlFor(std::string_view region);
    static std::string ServerListUrl();
    static std::string NoticeUrl();
    // The hot-update files' cipher key and IV texts; defaults AESHelper::DefaultKey()/DefaultIv().
    static std::string CipherKey();
    static std::string CipherIv();
    // The code-signing public key text; empty when the package names none, so no code verifies.
    static std::string CodeSigningPublicKey();

    // A build setting as text, or fallback.
    static std::string Get(std::string_view key, std::string_view fallback = {});
};
