/*
 * Checks SDKCallBack, the handler that turns SDK results into log lines and, for an exit result,
 * into a quit request. A result arrives as module, function and JSON text; it is logged with
 * credentials masked, and for the module "platform" it is then handled by function name. Some
 * tests call the handler directly, others send a message through the bridge, which turns a result
 * that cannot be read into OnException with code -100. The last groups cover Base64 decoding and
 * keep credentials out of failure lines even when the message is broken or very long.
 */
#include "sdk/SDKCallBack.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Application.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "sdk/Omnigate.h"
#include "sdk/OmnigateGObject.h"
#include "support/OmnigateFixture.h"

namespace {

using Engine::LogType;
using OmnigateV4::Omnigate;
using OmnigateV4::SDKCallBack;

// Holds a handler that is called directly, without being registered at Omnigate, so these calls
// need no receiver and no frame.
class SDKCallBackTest : public OmnigateTestSupport::OmnigateFixture {
protected:
    std::vector<std::string> InfoLines() const { return Lines(LogType::Info, ""); }
    SDKCallBack m_handler;
};

TEST_F(SDKCallBackTest, EachPlatformResultWritesItsLines)
{
    // One row per result. A login with -11609 or -10105 counts as cancelled and writes an extra
    // line, while another negative code such as -3 writes just its number; a failed order adds the
    // SDK's message.
    const struct {
        const char* function;
        const char* result;
        std::vector<std::string> lines;  // info lines, in order
    } rows[] = {
        {"init", R"({"code":1,"msg":"","data":{}})", {"---------------Omnigate initCallBack ---------------------"}},
        {"login",
         R"({"code":1,"msg":"","data":{"uid":"7"}})",
         {"---------------Omnigate loginCallBack ---------------------", "login callback, code = 1"}},
        {"login",
         R"({"code":-11609,"msg":"cancel"})",
         {"---------------Omnigate loginCallBack ---------------------", "login callback, code = -11609",
          "Omnigate login cancel!, call OnOmnigateLoginError"}},
        {"login",
         R"({"code":-10105,"msg":"cancel"})",
         {"---------------Omnigate loginCallBack ---------------------", "login callback, code = -10105",
          "Omnigate login cancel!, call OnOmnigateLoginError"}},
        {"login",
         R"({"code":-3,"msg":"no"})",
         {"---------------Omnigate loginCallBack ---------------------", "login callback, code = -3"}},
        {"logout", R"({"code":1})", {"---------------Omnigate logoutCallBack ---------------------"}},
        {"payOrderId",
         R"({"code":1,"data":{"orderId":"A1"}})",
         {"---------------Omnigate getOrderIdCallBack ---------------------"}},
        {"payOrderId",
         R"({"code":-7,"msg":"busy"})",
         {"---------------Omnigate getOrderIdCallBack ---------------------", "get orderId failed :busy"}},
        {"pay", R"({"code":1})", {"---------------Omnigate payCallBack ---------------------"}},
        {"exit", R"({"code":0})", {"---------------Omnigate exitCallBack ---------------------"}},
        {"accountInfoJson",
         R"({"code":1,"data":{"uid":"7"}})",
         {"---------------Omnigate accountinfo CallBack ---------------------"}},
        {"hasForum", R"({"code":1})", {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.function) + " " + row.result);
        // Lines collected for the previous row would otherwise be counted again.
        m_lines.clear();
        m_handler.OnCallBack("platform", row.function, row.result);
        EXPECT_EQ(InfoLines(), row.lines);
        const std::vector<std::string> warnings = Lines(LogType::Warning);
        ASSERT_EQ(warnings.size(), 1U);
        const std::string head =
            std::string("SDKCallBack OnCallBack moduleName:platform, funcName:") + row.function + ", result:";
        // Has to hold before the substr below, which relies on the head being there to find where
        // the JSON starts.
        ASSERT_EQ(warnings[0].rfind(head, 0), 0U) << warnings[0];
        // Parsed before comparing, so spacing and key order in the logged result do not matter.
        EXPECT_EQ(nlohmann::json::parse(warnings[0].substr(head.size())), nlohmann::json::parse(row.result));
    }
    // The exit row carries code 0, so the whole table has to pass without a quit request.
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
}

TEST_F(SDKCallBackTest, OtherModulesAreOnlyLogged)
{
    m_handler.OnCallBack("tools", "login", R"({"code":1})");
    // Code 1 would quit the application if it came from "platform"; the module is checked before
    // the function name.
    m_handler.OnCallBack("tools", "exit", R"({"code":1})");
    EXPECT_TRUE(InfoLines().empty());
    EXPECT_EQ(Lines(LogType::Warning).size(), 2U);
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
}

TEST_F(SDKCallBackTest, AnExitResultWithCodeOneQuitsTheApplication)
{
    // The refused exit goes first, because the quit request stays set once it has been made.
    m_handler.OnCallBack("platform", "exit", R"({"code":0,"msg":""})");
    EXPECT_FALSE(Engine::Application::IsQuitRequested());
    m_handler.OnCallBack("platform", "exit", R"({"code":1,"msg":""})");
    EXPECT_TRUE(Engine::Application::IsQuitRequested());
}

TEST_F(SDKCallBackTest, CredentialsInResultsAndFailuresAreMaskedInItsLines)
{
    m_handler.OnCallBack("platform", "login", R"({"code":1,"msg":"","data":{"uid":"7","token":"t0k3n"}})");
    // Masking also covers key=value text and stops at the separator: the token is hidden, while
    // &uid=7:bad stays readable.
    m_handler.OnException(-100, R"(token=t0k3n&uid=7:bad)");
    EXPECT_FALSE(Logged("t0k3n"));
    EXPECT_EQ(Lines(LogType::Warning, R"("token":"***")").size(), 1U);
    EXPECT_EQ(Lines(LogType::Info, "SDKCallBack OnException code:-100, msg:token=***&uid=7:bad").size(), 1U);
}

TEST_F(SDKCallBackTest, AResultItCannotReadEndsAsAFailedMessageOfTheBridge)
{
    // The default handler, as the receiver registers it before its first frame.
    Engine::SceneObject::Create("OmnigateGObject").AddComponent<OmnigateGObject>();
    // The receiver registers its handler during this frame; before it, callbackImp() would not be
    // the one under test.
    Engine::PlayerLoop::Instance().RunFrame();
    ASSERT_NE(std::dynamic_pointer_cast<SDKCallBack>(Omnigate::getInstance().callbackImp()), nullptr);
    EXPECT_EQ(Adapter().ReceiverObject(), "OmnigateGObject");

    // Each result is paired with a fragment of the reason expected in the failure line. The large
    // codes guard against narrowing: 4294967297 is 2^32 + 1 and would become 1, the success code,
    // in 32 bits, and -2147483649 lies one below the smallest 32-bit integer.
    const struct {
        std::string result;
        const char* reason;
    } cases[] = {
        {"not a document", "parse error"},
        {R"({"msg":"no code"})", "code"},
        {R"({"code":"1"})", "not an integer"},
        {R"({"code":1.5})", "not an integer"},
        {R"({"code":4294967297})", "out of range"},
        {R"({"code":-2147483649})", "out of range"},
        {R"({"code":1,"data":)" + std::string(100000, '[') + std::string(100000, ']') + "}", "nests deeper than 256"},
        // The parser's complaint quotes the whole unfinished text: the line shows its start and end.
        {R"({"code":1,"data":{"token":"t0k3n","nick":")" + std::string(20000, 'n'), " bytes) ... "}};
    for (const auto& item : cases) {
        // Cut to 40 characters because some of the results are many thousands long.
        SCOPED_TRACE(item.result.substr(0, 40));
        m_lines.clear();
        // Sending queues the reply; the handler sees it in the frame that follows.
        ASSERT_TRUE(Adapter().SendReply("platform", "login", item.result));
        Engine::PlayerLoop::Instance().RunFrame();
        const std::vector<std::string> failures = Lines(LogType::Info, "SDKCallBack OnException code:-100, msg:{");
        ASSERT_EQ(failures.size(), 1U);
        EXPECT_NE(failures[0].find(item.reason), std::string::npos) << failures[0].substr(0, 200);
        EXPECT_FALSE(Logged("t0k3n"));
    }
}

TEST_F(SDKCallBackTest, DecodeBase64ReadsTheBytesInTheNamedEncoding)
{
    // Names are accepted in more than one spelling, and trailing line breaks are ignored. When the
    // encoding is unknown, or the bytes do not fit it, the input comes back unchanged, so a caller
    // cannot tell that from a decoded text by the result alone.
    const struct {
        const char* encoding;
        const char* code;
        const char* expected;
    } cases[] = {
        {"UTF-8", "5Lit5paH", "中文"},
        {"utf8", "5Lit5paH", "中文"},
        {"GB2312", "1tDOxA==", "中文"},
        {"Unicode", "LU6HZQ==", "中文"},
        {"ASCII", "aGVsbG8=", "hello"},
        {"UTF-8", "aGk=\r\n", "hi"},
        {"UTF-8", "", ""},
        {"no-such-encoding", "aGVsbG8=", "aGVsbG8="},
        {"", "aGVsbG8=", "aGVsbG8="},
        {"UTF-8", "/w==", "/w=="},  // the byte 0xFF is not UTF-8 text
        {"ASCII", "6Q==", "6Q=="},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(std::string(item.encoding) + " " + item.code);
        EXPECT_EQ(SDKCallBack::DecodeBase64(item.encoding, item.code), item.expected);
    }
    // Malformed Base64 throws, unlike an unknown encoding. The cases are a length that is no
    // multiple of 4, too much padding, a character outside the alphabet, padding at the front or
    // inside a group, and padding followed by more data.
    for (const char* bad : {"abc", "a===", "ab!d", "=abc", "ab=c", "aGVsbG8=aGk="}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(SDKCallBack::DecodeBase64("UTF-8", bad), std::invalid_argument);
    }
}

}  // namespace

namespace {

TEST_F(SDKCallBackTest, CredentialsInAMessageThatIsNotJsonStayOutOfTheFailureLine)
{
    Omnigate::getInstance().Init("SdkGateway", std::make_shared<SDKCallBack>());
    // The secret stands at the very end, behind 200000 other characters, so shortening the text to
    // its start and end does not hide it; it has to be masked.
    const std::string longText = std::string(200000, 'x') + " session=t0k3n";
    // The result is JSON escaped inside a JSON string, so the token's quotes carry backslashes,
    // and the text breaks off before either document is closed.
    const std::string cutLogin =
        R"({"modulename":"platform","methodname":"login","result":"{\"code\":1,\"data\":{\"token\":\"t0k3n\",\"nick\":\")" +
        std::string(20000, 'n');
    // Closed properly but nested far too deep, with the token beside the result and not within it.
    const std::string deepResult = R"({"modulename":"platform","methodname":"login","token":"t0k3n","result":)" +
                                   std::string(100000, '[') + std::string(100000, ']') + "}";
    for (const std::string& raw :
         {std::string(R"({"modulename":"platform","methodname":"login","result":"{\"token\":\"t0k3n\"}")"),
          std::string(R"({"modulename":"platform","methodname":"login","password": "t0k3n")"),
          std::string(R"(session=t0k3n; uid=7)"), longText, cutLogin, deepResult}) {
        SCOPED_TRACE(raw.substr(0, 60));
        m_lines.clear();
        // Called directly, so the failure is reported before the call returns and no frame has to
        // run.
        OmnigateV4::AndroidCallOmnigate::getInstance().CallBack(raw);
        ASSERT_EQ(Lines(LogType::Info, "SDKCallBack OnException code:-100").size(), 1U);
        EXPECT_FALSE(Logged("t0k3n"));
    }
}

}  // namespace
