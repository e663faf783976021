/*
 * Checks the masking of credential values in text bound for the log. Payloads go through
 * `CredentialMask::Mask`, and the result is compared with the exact text a log line may show. JSON
 * that parses is written out again with its keys sorted, while other text is masked in place, so
 * the two routes give different forms of the same mask. Long payloads are also cut in the middle,
 * and a last test asks `IsCredentialKey` about single key names.
 */
#include "engine/host/CredentialMask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Engine::CredentialMask;

TEST(CredentialMaskTest, CredentialValuesAreMaskedWhereverTheyStand)
{
    // In JSON that parses, the mask is a quoted string and keys come out in byte order, so
    // `Session_Id` stands before `accessToken`. In other text the quotes go with the value:
    // `"password": "hunter2"` becomes `"password": ***`. A quote that never closes ends its value
    // at the first blank, and a key with nothing after its `=` stays as it is.
    const struct {
        const char* payload;
        const char* masked;
    } cases[] = {
        {R"({"uid":7,"token":"abc"})", R"({"token":"***","uid":7})"},
        {R"({"data":{"accessToken":"a","Session_Id":"b","nick":"n"}})",
         R"({"data":{"Session_Id":"***","accessToken":"***","nick":"n"}})"},
        {R"([{"password":"p"},{"sign":"s","ticket":"t"}])", R"([{"password":"***"},{"sign":"***","ticket":"***"}])"},
        // A result document carried as a JSON string inside the message.
        {R"({"result":"{\"code\":1,\"data\":{\"token\":\"abc\"}}"})",
         R"({"result":"{\"code\":1,\"data\":{\"token\":\"***\"}}"})"},
        {"uid=7&token=abc&sign=0f9e", "uid=7&token=***&sign=***"},
        {"login ok, session: 12ab; next", "login ok, session: ***; next"},
        {R"({"productId":"gem.100","price":6})", R"({"price":6,"productId":"gem.100"})"},
        {"plain text without secrets", "plain text without secrets"},
        {"", ""},
        {"{not json, password=hunter2", "{not json, password=***"},
        // JSON that does not parse still has its quoted pairs masked, escaped ones included.
        {R"({"uid":7,"password": "hunter2")", R"({"uid":7,"password": ***)"},
        {R"({"result":"{\"token\":\"abc\",\"uid\":7}")", R"({"result":"{\"token\":***,\"uid\":7}")"},
        {"a=1;Auth_Key=k9 sign:\"x y\" pwd=", "a=1;Auth_Key=*** sign:*** pwd="},
        {"token=\"never closed, session=s", "token=*** closed, session=***"},
        {"tokens are 3 and 4", "tokens are 3 and 4"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(CredentialMask::Mask(item.payload), item.masked) << item.payload;
    }
}

// Text that is long or nested deep is what a cut-off or hostile SDK message looks like: it is masked
// without recursion and only its start is shown.
TEST(CredentialMaskTest, LongAndDeepPayloadsAreMaskedAndCut)
{
    // Well-formed, yet expected in the unquoted `***` form: nesting this deep is masked as text
    // and not written out again as JSON.
    const std::string deep = R"({"token":"abc","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    const std::string cutLogin =
        R"({"modulename":"platform","methodname":"login","result":"{\"code\":1,\"data\":{\"token\":\"SECRET1\",\"nick\":\")" +
        std::string(20000, 'n');
    const std::string longText = std::string(200000, 'a') + " password=SECRET2 " + std::string(200000, '"');
    // Sorting moves `sessionId` behind the long `pad`, into the end part that is still shown, so
    // only the mask keeps SECRET3 out.
    const std::string longJson = R"({"sessionId":"SECRET3","pad":")" + std::string(200000, 'p') + R"("})";
    const struct {
        const char* what;
        const std::string& payload;
        const char* start;  // what the shown text starts with
    } cases[] = {
        {"deep JSON", deep, R"({"token":***,"x":[[[)"},
        {"cut-off login", cutLogin,
         R"({"modulename":"platform","methodname":"login","result":"{\"code\":1,\"data\":{\"token\":***,)"},
        {"long text", longText, "aaaa"},
        {"long JSON", longJson, R"({"pad":"ppp)"},
    };
    for (const auto& item : cases) {
        const std::string shown = CredentialMask::Mask(item.payload);
        EXPECT_TRUE(shown.starts_with(item.start)) << item.what << ": " << shown.substr(0, 200);
        EXPECT_EQ(shown.find("SECRET"), std::string::npos) << item.what;
        // The 32 extra bytes leave room for the cut marker, which takes 24 with a six-digit size.
        EXPECT_LE(shown.size(), CredentialMask::kMaxShownBytes + 32) << item.what;
        // The number is the size of the payload as given, before masking shortens it.
        EXPECT_NE(shown.find(" ... (" + std::to_string(item.payload.size()) + " bytes) ... "), std::string::npos)
            << item.what;
    }
    // Start and end are kept in whole characters.
    const std::string chinese = std::string(3071, 'a') + "中" + std::string(2000, 'b') + "文" + std::string(1022, 'c');
    // 3071 + 3 + 2000 + 3 + 1022 gives 6099 bytes. Both cuts would fall inside a three-byte
    // character, and each such character is dropped whole.
    EXPECT_EQ(CredentialMask::Mask(chinese),
              std::string(3071, 'a') + " ... (6099 bytes) ... " + std::string(1022, 'c'));
}

TEST(CredentialMaskTest, KeysAreRecognisedByTheirNamesInAnyCase)
{
    for (const char* key :
         {"token", "TOKEN", "refresh_token", "sessionId", "pwd", "Signature", "client_secret", "Cookie"}) {
        EXPECT_TRUE(CredentialMask::IsCredentialKey(key)) << key;
    }
    // A bare `key` is no credential, though `Auth_Key` above is masked.
    for (const char* key : {"key", "uid", "role_name", "price", "server_id", "code"}) {
        EXPECT_FALSE(CredentialMask::IsCredentialKey(key)) << key;
    }
}

}  // namespace
