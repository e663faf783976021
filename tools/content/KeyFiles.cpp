#include "tools/content/KeyFiles.h"

#include <optional>
#include <system_error>

#include "cslib/utility/AtomicFile.h"
#include "launcher/crypto/CLRCodeSignature.h"
#include "tools/content/FileIo.h"

namespace PelagoContent {

namespace fs = std::filesystem;

namespace {

std::string ExistsRefusal(const fs::path& path)
{
    return path.string() + " exists; pass --force to replace it";
}

// A key file someone made while the keys were generated is refused the same way as one that was there.
std::string Refusal(const fs::path& path, const std::string& why, bool force)
{
    std::error_code ec;
    return !force && fs::exists(fs::symlink_status(path, ec)) ? ExistsRefusal(path) : why;
}

}  // namespace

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
                return Result::Fail(ExistsRefusal(path));
            }
        }
    }
    std::string why;
    std::optional<CLRCodeSignature::KeyPair> keys = CLRCodeSignature::GenerateKeyPair(&why);
    if (!keys) {
        return Result::Fail("cannot generate a key pair: " + why);
    }
    // The private key first, never over an existing one unless forced; the public half follows.
    if (!CSLib::Utility::AtomicFile::Write(privatePath, keys->privateKeyPem, why, OutputWrite(0600, force))) {
        return Result::Fail(Refusal(privatePath, why, force));
    }
    if (!CSLib::Utility::AtomicFile::Write(publicPath, keys->publicKeyText + "\n", why, OutputWrite(0644, force))) {
        fs::remove(privatePath, ec);
        return Result::Fail(Refusal(publicPath, why, force));
    }
    return Result::Success();
}

}  // namespace PelagoContent
