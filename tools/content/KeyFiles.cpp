#include "tools/content/KeyFiles.h"

#include <optional>
#include <system_error>

#include "launcher/CLRCodeSignature.h"
#include "tools/content/FileIo.h"

namespace PelagoContent {

namespace fs = std::filesystem;

Result WriteKeyFiles(const fs::path& privatePath, const fs::path& publicPath, bool force)
{
    std::error_code ec;
    if (privatePath.empty() || publicPath.empty()) {
        return Result::Fail("both key files must be named");
    }
    if (fs::weakly_canonical(privatePath, ec) == fs::weakly_canonical(publicPath, ec)) {
        return Result::Fail("the private and the public key must go to different files");
    }
    if (!force) {
        for (const fs::path& path : {privatePath, publicPath}) {
            if (fs::exists(fs::symlink_status(path, ec))) {
                return Result::Fail(path.string() + " exists; pass --force to replace it");
            }
        }
    }
    std::string why;
    std::optional<CLRCodeSignature::KeyPair> keys = CLRCodeSignature::GenerateKeyPair(&why);
    if (!keys) {
        return Result::Fail("cannot generate a key pair: " + why);
    }
    // The private key first, never over an existing one unless forced; the public half follows.
    if (!WriteFileAtomically(privatePath, keys->privateKeyPem, 0600, why, force)) {
        return Result::Fail(why);
    }
    if (!WriteFileAtomically(publicPath, keys->publicKeyText + "\n", 0644, why, force)) {
        fs::remove(privatePath, ec);
        return Result::Fail(why);
    }
    return Result::Success();
}

}  // namespace PelagoContent
