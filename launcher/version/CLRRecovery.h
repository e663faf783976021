#pragma once

#include <span>
#include <string>
#include <string_view>

// Puts parts of P that cannot be trusted back into what a fresh installation would hold, so the
// next comparison fetches or re-verifies them instead of failing on them again and again.
//
//   CLRRecovery::SetAside(CLRConsts::PersistKodexManifestPath(), "local manifest");
//   CLRRecovery::ForgetHotUpdateFiles({"assembly-csharp.dll.bytes.dat"}, "its signature does not verify");
class CLRRecovery {
public:
    CLRRecovery() = delete;

    static constexpr std::string_view kSetAsideSuffix = ".unreadable";

    // Renames an unreadable file to path + kSetAsideSuffix (a previous one of that name is
    // replaced), keeping it for diagnosis; the caller then goes on as if it were missing. Logged;
    // false when the rename fails (the caller goes on all the same).
    static bool SetAside(const std::string& path, std::string_view what);

    // Hot-update files that failed at load: removed from P/assets/Kodex, dropped from the local
    // Kodex manifest, and the recorded assembly version cleared, so the next update check runs the
    // comparison and fetches them anew. Names are lower case and pass CLRManifest::IsSafeName.
    static void ForgetHotUpdateFiles(std::span<const std::string> lowerNames, std::string_view reason);

    // Removes every download part file (".clrpart") below root, left by a run that was killed in
    // mid-transfer. Links are neither followed nor removed. Answers the number removed.
    static int RemoveStalePartFiles(const std::string& root);
};
