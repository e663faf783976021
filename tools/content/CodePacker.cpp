/*
 * Encrypts a set of code files and signs each result, then publishes every file together with its
 * signature. PackCode works in three passes: it validates the key, the folder and all names, then
 * prepares each encrypted file and signature as a temporary, and finally moves the temporaries
 * into place. The passes share two index rules: output names run parallel to the inputs, and
 * prepared entries come in pairs, file first and signature second.
 */
#include "tools/content/CodePacker.h"

#include <optional>
#include <set>
#include <system_error>

#include "cslib/utility/AtomicFile.h"
#include "launcher/crypto/AESHelper.h"
#include "launcher/crypto/CLRCodeSignature.h"
#include "launcher/manifest/CLRText.h"
#include "tools/content/FileIo.h"
#include "tools/content/OutputGuard.h"
#include "tools/content/SourceFiles.h"

namespace PelagoContent {

namespace fs = std::filesystem;

// Returns at the first problem. `written` is appended to and not cleared, so a caller that reuses
// a vector keeps its older names.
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
    // Deriving the public key proves that the text really is a usable private key before any input
    // is looked at.
    if (!CLRCodeSignature::PublicKeyOf(*privateKey, &why)) {
        return Result::Fail(options.signingKeyFile.string() + " is no Ed25519 private key: " + why);
    }

    std::error_code ec;
    // A folder that does not exist yet passes; only an existing non-folder is refused. The
    // error_code overloads keep file system errors from throwing.
    if (fs::exists(options.outDir, ec) && !fs::is_directory(options.outDir, ec)) {
        return Result::Fail("--out " + options.outDir.string() + " is not a folder");
    }
    // Every name is checked before anything is written, so a bad input leaves the folder as it was.
    std::set<std::string> names;
    std::vector<std::string> outNames;
    // The signing key counts as an input here, so the output check below is told about it as well
    // as the code files.
    std::vector<fs::path> inputFiles = options.inputs;
    inputFiles.push_back(options.signingKeyFile);
    for (const fs::path& input : options.inputs) {
        if (!fs::is_regular_file(input, ec)) {
            return Result::Fail(input.string() + " is not a file");
        }
        // The output folder is what gets published: plain code inside it would be published too,
        // and a second run would encrypt its own output again.
        if (IsWithin(input, options.outDir)) {
            return Result::Fail("--out " + options.outDir.string() + " holds the input " + input.string() +
                                "; write the packed files to another folder");
        }
        // The published name is the lower-case one, so "Assembly-CSharp.dll" is checked and
        // written as "assembly-csharp.dll".
        const std::string name = CLRText::LowerAscii(input.filename().string());
        // An input ending in the signature suffix is refused because its name could equal another
        // input's signature: "a.dat" is signed as "a.dat.sig".
        if (const std::string refused = WhyNameRefused(name);
            !refused.empty() || name.ends_with(CLRCodeSignature::kSignatureSuffix)) {
            return Result::Fail("refused the input name \"" + name + "\": " +
                                (refused.empty() ? std::string("it would be taken for a signature") : refused));
        }
        // Inputs from different folders may share a file name, and names may differ only in case;
        // "x/Foo.dat" and "y/foo.dat" would both be written as "foo.dat".
        if (!names.insert(name).second) {
            return Result::Fail("two inputs are both named \"" + name + "\" in lower case");
        }
        // Each input claims two places in the output folder, and both must be free to write.
        for (const std::string& target : {name, name + std::string(CLRCodeSignature::kSignatureSuffix)}) {
            const fs::path place = options.outDir / target;
            if (fs::is_directory(place, ec)) {
                return Result::Fail(place.string() + " is a folder; the packed file or its signature goes there");
            }
            if (std::string why = WhyOutputRefused(place, "the packed file", inputFiles); !why.empty()) {
                return Result::Fail(why);
            }
        }
        // Pushed once per accepted input, so outNames[i] belongs to options.inputs[i] in the next
        // pass.
        outNames.push_back(name);
    }

    // Every file and signature is written beside its place first; only then are they moved in,
    // each file with its signature, so a failure leaves no file without its signature.
    struct Prepared {
        fs::path temp;
        fs::path target;
    };
    std::vector<Prepared> prepared;
    // Deletes the temporaries still listed in `prepared` and turns the text into a failure. Errors
    // of the removal go to `ec` and are ignored, so the original reason is what the caller sees.
    auto abandon = [&](std::string text) {
        for (const Prepared& each : prepared) {
            fs::remove(each.temp, ec);
        }
        return Result::Fail(std::move(text));
    };
    for (std::size_t index = 0; index < options.inputs.size(); ++index) {
        std::optional<std::vector<std::uint8_t>> plain = ReadFileBytes(options.inputs[index], why);
        if (!plain) {
            return abandon(why);
        }
        std::optional<std::vector<std::uint8_t>> cipher =
            AESHelper::Encrypt(std::span<const std::uint8_t>(*plain), options.keyText, options.ivText);
        if (!cipher) {
            return abandon("cannot encrypt " + options.inputs[index].string());
        }
        // The signature covers the encrypted bytes, so encryption has to come first, and the bytes
        // signed must be exactly those written below.
        std::optional<std::vector<std::uint8_t>> signature = CLRCodeSignature::Sign(*cipher, *privateKey, &why);
        if (!signature) {
            return abandon("cannot sign " + options.inputs[index].string() + ": " + why);
        }
        const fs::path target = options.outDir / outNames[index];
        const fs::path sigTarget = options.outDir / (outNames[index] + std::string(CLRCodeSignature::kSignatureSuffix));
        // The file goes before its signature. The move loop relies on this order to tell the two
        // apart by index.
        for (const auto& [bytes, path] : {std::pair{&*cipher, target}, std::pair{&*signature, sigTarget}}) {
            std::optional<std::string> temp =
                CSLib::Utility::AtomicFile::WriteBeside(path, AsText(*bytes), why, OutputWrite(0644));
            if (!temp) {
                return abandon(why);
            }
            prepared.push_back(Prepared{*temp, path});
        }
    }
    for (std::size_t index = 0; index < prepared.size(); ++index) {
        if (!CSLib::Utility::AtomicFile::MoveIntoPlace(prepared[index].temp, prepared[index].target, why)) {
            // A file whose signature did not follow is taken back out.
            if (index % 2 == 1) {
                fs::remove(prepared[index - 1].target, ec);
            }
            // Drops the entries up to and including the failed one, so abandon removes only
            // temporaries whose move was not yet tried. Pairs completed earlier stay in the
            // folder.
            prepared.erase(prepared.begin(), prepared.begin() + static_cast<std::ptrdiff_t>(index + 1));
            return abandon(why);
        }
        if (written != nullptr) {
            written->push_back(prepared[index].target.filename().string());
        }
    }
    return Result::Success();
}

}  // namespace PelagoContent
