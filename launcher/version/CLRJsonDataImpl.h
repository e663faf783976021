#pragma once

// Only for the launcher's .cpp files: the JSON library stays out of the public headers.
#include <nlohmann/json.hpp>

#include "launcher/version/CLRJsonData.h"

struct CLRJsonData::Impl {
    nlohmann::json json;
};
