#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tools/content/ContentResult.h"

namespace PelagoContent {

// Hot-update code as the loader takes it: each input encrypted with AESHelper under the cipher
// key and IV texts (the package's build settings; AESHelper's defaults unless given), written
// under its lower-case file name, with a detached Ed25519 signature over the ENCRYPTED bytes
// beside it ("<lower-case name>.sig", 64 bytes), so the loader verifies before it decrypts
// anything. Every file and signature is written beside its place before any is moved in, so a
// failure leaves no file without its signature. The output folder may not hold an input (it is
// what gets published, and a second run would encrypt its own output).
//
//   PelagoContent::PackCodeOptions options{key, iv, "sign.pem", {"build/Assembly-CSharp.dll.bytes.dat"}, "out/Kodex"};
//   PelagoContent::Result packed = PelagoContent::PackCode(options);
struct PackCodeOptions {
    std::string keyText;
    std::string ivText;
    std::filesystem::path signingKeyFile;
    std::vector<std::filesystem::path> inputs;
    std::filesystem::path outDir;
};

// `written`, when given, receives the names written (each file, then its signature).
Result PackCode(const PackCodeOptions& options, std::vector<std::string>* written = nullptr);

}  // namespace PelagoContent
