#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/ZipWriter.h"

namespace PlayerTest {

inline std::filesystem::path SourceRoot()
{
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The package entries of the demo's start scene and the logos it names.
inline TestSupport::ZipEntries StartSceneEntries()
{
    const std::filesystem::path demo = SourceRoot() / "demo/package";
    return {
        {"scenes/start.json", ReadFile(demo / "scenes/start.json")},
        {"resources/ui/logo_CN.png", ReadFile(demo / "resources/ui/logo_CN.png")},
        {"resources/ui/logo_TW.png", ReadFile(demo / "resources/ui/logo_TW.png")},
        {"resources/ui/splash.png", ReadFile(demo / "resources/ui/splash.png")},
        {"resources/ui/train.png", ReadFile(demo / "resources/ui/train.png")},
    };
}

// Build settings whose version-control endpoint refuses connections at once (a closed loopback
// port), so the update phase ends in its retry dialog without any traffic leaving the machine.
inline constexpr const char* kUnreachableEndpoints =
    R"({"versionUrl":"127.0.0.1:1/vc","versionUrlOtherRegions":"127.0.0.1:1/vc","serverCdn":"127.0.0.1:1/cdn","serverCdn2":"127.0.0.1:1/cdn2"})";

}  // namespace PlayerTest
