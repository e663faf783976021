#include "engine/host/CredentialMask.h"

#include <gtest/gtest.h>

namespace {

using Engine::CredentialMask;

TEST(CredentialMaskTest, CredentialValuesAreMaskedWhereverTheyStand)
{
    const struct {
        const char* payload;
        const char* masked;
    } cases[] = {
        {R"({"uid":7,"token":"abc"})", R"({"token":"***","uid":7})"},
        {R"({"data":{"accessToken":"a","Session_Id":"b","nick":"n"}})", R"({"data":{"Session_Id":"***","accessToken":"***","nick":"n"}})"},
        {R"([{"password":"p"},{"sign":"s","ticket":"t"}])", R"([{"password":"***"},{"sign":"***","ticket":"***"}])"},
        // A result document carried as a JSON string inside the message.
        {R"({"result":"{\"code\":1,\"data\":{\"token\":\"abc\"}}"})", R"({"result":"{\"code\":1,\"data\":{\"token\":\"***\"}}"})"},
        {"uid=7&token=abc&sign=0f9e", "uid=7&token=***&sign=***"},
        {"login ok, session: 12ab; next", "login ok, session: ***; next"},
        {R"({"productId":"gem.100","price":6})", R"({"price":6,"productId":"gem.100"})"},
        {"plain text without secrets", "plain text without secrets"},
        {"", ""},
        {"{not json, password=hunter2", "{not json, password=***"},
        // JSON that does not parse still has its quoted pairs masked, escaped ones included.
        {R"({"uid":7,"password": "hunter2")", R"({"uid":7,"password": ***)"},
        {R"({"result":"{\"token\":\"abc\",\"uid\":7}")", R"({"result":"{\"token\":***,\"uid\":7}")"},
    };
    for (const auto& item : cases) {
        EXPECT_EQ(CredentialMask::Mask(item.payload), item.masked) << item.payload;
    }
}

TEST(CredentialMaskTest, KeysAreRecognisedByTheirNamesInAnyCase)
{
    for (const char* key : {"token", "TOKEN", "refresh_token", "sessionId", "pwd", "Signature", "client_secret", "Cookie"}) {
        EXPECT_TRUE(CredentialMask::IsCredentialKey(key)) << key;
    }
    for (const char* key : {"key", "uid", "role_name", "price", "server_id", "code"}) {
        EXPECT_FALSE(CredentialMask::IsCredentialKey(key)) << key;
    }
}

}  // namespace
