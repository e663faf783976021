#pragma once

#include <cstdint>

#include "cslib/utility/EnumNames.h"

// The content kind a downloader serves: `ab` for asset bundles, tables and hot-update assemblies
// alike; only `audio` adds the force-audio manifest step.
enum class CLRAssetType : std::int32_t { ab = 0, audio = 1 };

CSLIB_ENUM_NAMES(CLRAssetType, ab, audio)
