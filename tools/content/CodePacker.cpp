#include "tools/content/CodePacker.h"

#include <optional>
#include <set>
#include <system_error>

#include "launcher/AESHelper.h"
#include "launcher/CLRCodeSignature.h"
#include "launcher/CLRText.h"
#include "launcher/LoadDll.h"
#include "tools/content/FileIo.h"
#include "tools/content/SourceFiles.h"

namespace PelagoContent {

namespace fs = std::filesystem;

Result PackCode(const PackCodeOptions& options, std::vector<std::string>* written)
{
    if (options.inputs.empty()) {
        return Result::Fail("no input file to pack");
    }
    std::string why;
    std::optional<std::string> privateKey = ReadFileText(options.signingKeyFile, why);
    if (!privateKey) {
        return Result::Fail("the signing key: " + why);
    }
    if (!CLRCodeSignature::PublicKeyOf(*privateKey, &why)) {
        return Result::Fail(options.signingKeyFile.string() + " is no Ed25519 private key: " + why);
    }

    // Every name is checked before anything is written, so a bad input leaves the folder as it was.
    std::set<std::string> names;
    std::vector<std::string> outNames;
    for (const fs::path& input : options.inputs) {
        std::error_code ec;
        if (!fs::is_regular_file(input, ec)) {
            return Result::Fail(input.string() + " is not a file");
        }
        const std::string name = CLRText::LowerAscii(input.filename().string());
        if (const std::string refused = WhyNameRefused(name); !refused.empty() || name.ends_with(LoadDll::kSignatureSuffix)) {
            return Result::Fail("refused the input name \"" + name + "\": " +
                                (refused.empty() ? std::string("it would be taken for a signature") : refused));
        }
        if (!names.insert(name).second) {
            return Result::Fail("two inputs are both named \"" + name + "\" in lower case");
        }
        outNames.push_back(name);
    }

    for (std::size_t index = 0; index < options.inputs.size(); ++index) {
        std::optional<std::vector<std::uint8_t>> plain = ReadFileBytes(options.inputs[index], why);
        if (!plain) {
            return Result::Fail(why);
        }
        std::optional<std::vector<std::uint8_t>> cipher = AESHelper::Encrypt(
            std::span<const std::uint8_t>(*plain), options.keyText, options.ivText);
        if (!cipher) {
            return Result::Fail("cannot encrypt " + options.inputs[index].string());
        }
        std::optional<std::vector<std::uint8_t>> signature = CLRCodeSignature::Sign(*cipher, *privateKey, &why);
        if (!signature) {
            return Result::Fail("cannot sign " + options.inputs[index].string() + ": " + why);
        }
        const std::string& name = outNames[index];
        const std::string sigName = name + std::string(LoadDll::kSignatureSuffix);
        if (!WriteFileAtomically(options.outDir / name, *cipher, 0644, why) ||
            !WriteFileAtomically(options.outDir / sigName, *signature, 0644, why)) {
            return Result::Fail(why);
        }
        if (written != nullptr) {
            written->push_back(name);
            written->push_back(sigName);
        }
    }
    return Result::Success();
}

}  // namespace PelagoContent
