#pragma once

#include <string>

#include "engine/module/SemanticVersion.h"

// Version data of the running installation, filled by the update manager's version loading and
// read by the game code.
//
//   CLRData::AppVersion = Engine::SemanticVersion::ParseLenient(text).value_or(CLRData::AppVersion);
//   CLRData::GameVersionStr = CLRData::AppVersion.BaseVersion().ToString();
class CLRData {
public:
    CLRData() = delete;

    // major.minor.patch of the packaged game version.
    static inline std::string GameVersionStr = "0.0.1";
    // The full packaged game version, build metadata included.
    static inline Engine::SemanticVersion AppVersion{0, 0, 1};
    // The version the persistent directory was last prepared for.
    static inline Engine::SemanticVersion PersistAppVersion{0, 0, 1};
    static inline bool NeedClear = false;
};
