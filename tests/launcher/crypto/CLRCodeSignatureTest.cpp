#include "launcher/crypto/CLRCodeSignature.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(const std::string& text)
{
    return {text.begin(), text.end()};
}

TEST(CLRCodeSignatureTest, SignedBytesVerifyOnlyWithTheirKeyAndUnchanged)
{
    const auto keys = CLRCodeSignature::GenerateKeyPair();
    const auto other = CLRCodeSignature::GenerateKeyPair();
    ASSERT_TRUE(keys && other);
    EXPECT_EQ(CLRCodeSignature::PublicKeyOf(keys->privateKeyPem), keys->publicKeyText);

    const std::vector<std::uint8_t> file = Bytes("encrypted module bytes");
    const auto signature = CLRCodeSignature::Sign(file, keys->privateKeyPem);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->size(), CLRCodeSignature::kSignatureSize);

    std::vector<std::uint8_t> tampered = file;
    tampered[3] ^= 1;
    std::vector<std::uint8_t> shortSignature(signature->begin(), signature->end() - 1);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::vector<std::uint8_t> signature;
        std::string publicKey;
        bool verifies;
    };
    const Case cases[] = {
        {"original", file, *signature, keys->publicKeyText, true},
        {"one bit changed", tampered, *signature, keys->publicKeyText, false},
        {"another key", file, *signature, other->publicKeyText, false},
        {"truncated signature", file, shortSignature, keys->publicKeyText, false},
        {"no key configured", file, *signature, "", false},
        {"key not base64", file, *signature, "not a key!", false},
        {"key of wrong size", file, *signature, "AAAA", false},
        {"key of padding only", file, *signature, "====", false},
        {"key with more padding than bytes", file, *signature, "AAAA========", false},
    };
    for (const Case& each : cases) {
        std::string why;
        EXPECT_EQ(CLRCodeSignature::Verify(each.bytes, each.signature, each.publicKey, &why), each.verifies)
            << each.what;
        EXPECT_EQ(why.empty(), each.verifies) << each.what << ": " << why;
    }
}

TEST(CLRCodeSignatureTest, MalformedPrivateKeysAreRefused)
{
    for (const std::string& pem :
         {std::string(), std::string("-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n")}) {
        std::string why;
        EXPECT_FALSE(CLRCodeSignature::Sign(Bytes("x"), pem, &why));
        EXPECT_FALSE(why.empty());
        EXPECT_FALSE(CLRCodeSignature::PublicKeyOf(pem));
    }
}

}  // namespace
