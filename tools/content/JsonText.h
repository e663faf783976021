#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "tools/content/ContentResult.h"

namespace PelagoContent {

// Parses a JSON document from outside (a file or an option); on failure the reason names `what`
// and the parser's line, column and complaint, or the depth rule of CSLib::Utility::JsonNesting.
//
//   nlohmann::json document;
//   if (Result parsed = ParseJsonText(text, "scenes/Main.json", document); !parsed.Ok()) { return parsed; }
Result ParseJsonText(std::string_view text, const std::string& what, nlohmann::json& document);

}  // namespace PelagoContent
