#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The identity files: operator game id, operator id, configuration suffix, game version and
// region. Looked up in the persistent directory P (where a tester may override them), then in
// the package ("assets/<name>" through Engine::PackageFileReader), then among the built-in text
// resources by the name without its extension. The update manager's and the loading screen's
// members of the same names answer these.
//
//   std::string opGameId = CLRIdentityFiles::GetOpGameId();   // "3091" when no file says otherwise
//   std::string region = CLRIdentityFiles::LoadGameRegion();  // "CN" by default
//
// Every file may be empty, huge, not UTF-8 or hostile: a file in P larger than kMaxFileBytes or
// one that cannot be read counts as a failed lookup (the default), text is made well-formed
// UTF-8 and trimmed. The values feed URL path segments; the caller percent-encodes them.
class CLRIdentityFiles {
public:
    CLRIdentityFiles() = delete;

    static constexpr std::size_t kMaxFileBytes = 64 * 1024;

    // The general lookup: P/fileName, then the package, then the resource, then defaultValue.
    static std::string getText(std::string_view fileName, std::string_view defaultValue);
    static std::string GetOpGameId();  // "op_game_id.txt", default "3091"
    static std::string GetOpId();      // "op_id.txt", default "2150"
    static std::string GetSuffix();    // "suffix.txt", default empty
    // "game_ver.txt" from the package, then the resource; never P (the persistent copy records
    // something else). Empty when neither has it.
    static std::string GetGameVersion();
    // "game_region.txt" from the package, then the resource "game_region"; "CN" when there is no
    // such resource.
    static std::string LoadGameRegion();
    static std::string getPlatformName() { return "android"; }
};
