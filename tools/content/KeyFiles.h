#pragma once

#include <filesystem>

#include "tools/content/ContentResult.h"

namespace PelagoContent {

// An Ed25519 key pair for signing hot-update code: the private key (PKCS#8 PEM) only the
// publisher holds, created with mode 0600 and never overwritten unless `force`; the public key
// text (the "codeSigningPublicKey" build setting) followed by a line feed.
//
//   PelagoContent::Result made = PelagoContent::WriteKeyFiles("sign.pem", "sign.pub", false);
Result WriteKeyFiles(const std::filesystem::path& privatePath, const std::filesystem::path& publicPath, bool force);

}  // namespace PelagoContent
