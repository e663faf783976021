/*
 * Checks PackCode, which encrypts code files, signs the encrypted bytes and writes both to an
 * output folder, and WriteKeyFiles, which makes the signing key pair. SetUp creates a new pair for
 * each test, and Options combines it with the default cipher texts and Root()/out. Output is read
 * back with the launcher's own AESHelper and CLRCodeSignature, so packer and launcher have to
 * agree. The refusal tests also check that nothing, not even part of a result, appears in the
 * output folder.
 */
#include "tools/content/CodePacker.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "launcher/crypto/AESHelper.h"
#include "launcher/crypto/CLRCodeSignature.h"
#include "tests/tools/content/support/ContentTestDir.h"
#include "tools/content/KeyFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace PelagoContent;

class CodePackerTest : public ContentTest::ContentTestDir {
protected:
    void SetUp() override
    {
        ContentTestDir::SetUp();
        // A fatal failure here keeps GoogleTest from running the test body, so no test goes on
        // without keys.
        ASSERT_TRUE(WriteKeyFiles(Root() / "sign.pem", Root() / "sign.pub", false).Ok());
        m_publicKey = Read(Root() / "sign.pub");
        m_publicKey.pop_back();  // the line feed
    }

    PackCodeOptions Options(std::vector<fs::path> inputs) const
    {
        return PackCodeOptions{std::string(AESHelper::DefaultKey()), std::string(AESHelper::DefaultIv()),
                               Root() / "sign.pem", std::move(inputs), Root() / "out"};
    }

    std::string m_publicKey;
};

TEST_F(CodePackerTest, OutputDecryptsAndItsSignatureVerifiesOverTheEncryptedBytes)
{
    // The length is given because the text holds a NUL, where a plain conversion would stop: 1 +
    // 16 + 1 + 10 = 28 bytes. The literal is split after \x7f because the E of ELF would otherwise
    // be read as another hex digit.
    const std::string module = std::string(
        "\x7f"
        "ELF module bytes\0with a NUL",
        28);
    std::vector<std::string> written;
    ASSERT_TRUE(PackCode(Options({Write("build/Assembly-CSharp.dll.bytes.dat", module), Write("build/Main.DAT", "m")}),
                         &written)
                    .Ok());
    // Names come out in lower case, so Main.DAT becomes main.dat, and each file is followed by its
    // signature.
    EXPECT_EQ(written, (std::vector<std::string>{"assembly-csharp.dll.bytes.dat", "assembly-csharp.dll.bytes.dat.sig",
                                                 "main.dat", "main.dat.sig"}));

    std::vector<std::uint8_t> cipher = Bytes(Root() / "out/assembly-csharp.dll.bytes.dat");
    const std::vector<std::uint8_t> signature = Bytes(Root() / "out/assembly-csharp.dll.bytes.dat.sig");
    EXPECT_EQ(signature.size(), CLRCodeSignature::kSignatureSize);
    std::string why;
    // The signature is checked against the encrypted bytes, before any decryption.
    EXPECT_TRUE(CLRCodeSignature::Verify(cipher, signature, m_publicKey, &why)) << why;
    std::optional<std::vector<std::uint8_t>> plain =
        AESHelper::Decrypt(std::span<const std::uint8_t>(cipher), AESHelper::DefaultKey(), AESHelper::DefaultIv());
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain->begin(), plain->end()), module);

    // Flips a single bit in the middle; the same signature must no longer match.
    cipher[cipher.size() / 2] ^= 0x01;
    EXPECT_FALSE(CLRCodeSignature::Verify(cipher, signature, m_publicKey));
}

TEST_F(CodePackerTest, TheGivenCipherTextsAreUsed)
{
    PackCodeOptions options = Options({Write("build/game.dll", "payload")});
    options.keyText = "another key of this build";
    options.ivText = "another iv";
    ASSERT_TRUE(PackCode(options).Ok());
    const std::vector<std::uint8_t> cipher = Bytes(Root() / "out/game.dll");
    // The default texts must fail on this file. Decrypting with the given texts alone would also
    // succeed if the key were ignored on both sides.
    EXPECT_FALSE(
        AESHelper::Decrypt(std::span<const std::uint8_t>(cipher), AESHelper::DefaultKey(), AESHelper::DefaultIv()));
    std::optional<std::vector<std::uint8_t>> plain =
        AESHelper::Decrypt(std::span<const std::uint8_t>(cipher), options.keyText, options.ivText);
    ASSERT_TRUE(plain);
    EXPECT_EQ(std::string(plain->begin(), plain->end()), "payload");
}

TEST_F(CodePackerTest, BadInputIsRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        // A function and not a value, because Write creates files: each case's inputs appear only
        // when that case runs.
        std::function<PackCodeOptions()> options;
        const char* message;
    };
    const Case cases[] = {
        {"no input", [&] { return Options({}); }, "no input"},
        {"missing input", [&] { return Options({Root() / "build/none.dll"}); }, "is not a file"},
        {"names equal in lower case",
         [&] {
             // Both names become game.dll in lower case, so one output would replace the other.
             return Options({Write("a/Game.dll", "1"), Write("b/game.DLL", "2")});
         },
         "both named"},
        {"an input named like a signature", [&] { return Options({Write("build/x.sig", "1")}); }, "signature"},
        {"signing key that is no key",
         [&] {
             PackCodeOptions options = Options({Write("build/g.dll", "1")});
             options.signingKeyFile = Write("bad.pem", "not a key");
             return options;
         },
         "no Ed25519 private key"},
    };
    for (const Case& each : cases) {
        const Result result = PackCode(each.options());
        EXPECT_NE(result.error.find(each.message), std::string::npos) << each.what << ": " << result.error;
        // The cases share one root, so an output folder left by one case would fail the later ones
        // too.
        EXPECT_FALSE(fs::exists(Root() / "out")) << each.what;
    }
}

TEST_F(CodePackerTest, AnOutputFolderHoldingAnInputIsRefusedAndTheInputKept)
{
    const fs::path input = Write("out/game.dll", "plain code");
    fs::create_directory_symlink(Root() / "out", Root() / "link");
    // Three spellings of one folder: directly, through a symbolic link, and through the link's
    // parent with a trailing slash. Comparing path text would miss the last two.
    for (const fs::path& outDir : {Root() / "out", Root() / "link", Root() / "link/../out/"}) {
        PackCodeOptions options = Options({input});
        options.outDir = outDir;
        const Result result = PackCode(options);
        EXPECT_NE(result.error.find("holds the input"), std::string::npos) << outDir << ": " << result.error;
        // Packing would have written its output over game.dll itself, so both the file list and
        // the content are checked.
        EXPECT_EQ(FilesIn(Root() / "out"), std::vector<std::string>{"game.dll"});
        EXPECT_EQ(Read(input), "plain code");
    }
}

TEST_F(CodePackerTest, NoFileIsMovedInUnlessEveryFileAndSignatureCanBe)
{
    // The second signature's place is taken by a folder: not even the first pair may appear.
    fs::create_directories(Root() / "out/b.dll.sig");
    const Result result = PackCode(Options({Write("build/a.dll", "a"), Write("build/b.dll", "b")}));
    EXPECT_NE(result.error.find("is a folder"), std::string::npos) << result.error;
    // The folder blocking the second signature is still there; what counts is that no file has
    // joined it.
    EXPECT_EQ(FilesIn(Root() / "out"), std::vector<std::string>{});
}

TEST_F(CodePackerTest, ANameAtTheFileSystemLimitIsPackedWithItsSignature)
{
    // 250 + ".sig" is 254, one under the usual limit: no temporary name may be longer.
    const std::string name(250, 'a');
    std::vector<std::string> written;
    const Result result = PackCode(Options({Write("build/" + name, "code")}), &written);
    ASSERT_TRUE(result.Ok()) << result.error;
    EXPECT_EQ(FilesIn(Root() / "out"), (std::vector<std::string>{name, name + ".sig"}));
    EXPECT_EQ(written.size(), 2u);
}

TEST_F(CodePackerTest, PrivateKeyIsOwnerOnlyAndReplacedOnlyWhenForced)
{
    struct stat info {};
    ASSERT_EQ(::stat((Root() / "sign.pem").c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The public key derived from the private file must equal the one written beside it.
    EXPECT_EQ(CLRCodeSignature::PublicKeyOf(Read(Root() / "sign.pem")), m_publicKey);

    const std::string before = Read(Root() / "sign.pem");
    // The public path is a new one, so the existing private key is the only reason to refuse, and
    // other.pub must not appear on its own.
    const Result refused = WriteKeyFiles(Root() / "sign.pem", Root() / "other.pub", false);
    EXPECT_NE(refused.error.find("--force"), std::string::npos) << refused.error;
    EXPECT_EQ(Read(Root() / "sign.pem"), before);
    EXPECT_FALSE(fs::exists(Root() / "other.pub"));

    ASSERT_TRUE(WriteKeyFiles(Root() / "sign.pem", Root() / "sign.pub", true).Ok());
    // A forced call makes a different key, and the replacement must again be readable by its owner
    // only.
    EXPECT_NE(Read(Root() / "sign.pem"), before);
    ASSERT_EQ(::stat((Root() / "sign.pem").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // One path for both keys is refused even when forced, since the second file would overwrite
    // the first.
    EXPECT_FALSE(WriteKeyFiles(Root() / "same", Root() / "same", true).Ok());
}

}  // namespace
