/*
 * Follows messages from the SDK adapter to the game's handlers and checks who receives each one.
 * The fixture registers a recording general handler, creates the receiver object and runs a frame;
 * a test then sends a message and runs another frame to have it delivered. Results of the
 * platform's pay function go to the payment handler when one is registered, other results go to
 * the general handler, and messages that cannot be dispatched are reported to it as failures. The
 * handlers are held by shared singletons, so tests that need another setup call Reset first.
 */
#include "sdk/AndroidCallOmnigate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "sdk/ErrorCode.h"
#include "sdk/Omnigate.h"
#include "sdk/OmnigateGObject.h"
#include "sdk/OmnigatePlatform.h"
#include "sdk/OmnigateTools.h"
#include "support/OmnigateFixture.h"

namespace {

using Json = nlohmann::json;
using OmnigateTestSupport::RecordingCallBack;
using OmnigateV4::AndroidCallOmnigate;
using OmnigateV4::Omnigate;

// Callback messages travel the real way: the scripted SDK adapter sends them to the receiver
// object, the engine delivers them to OmnigateGObject at the next frame, which dispatches them.
class AndroidCallOmnigateTest : public OmnigateTestSupport::OmnigateFixture {
protected:
    void SetUp() override
    {
        OmnigateFixture::SetUp();
        m_general = std::make_shared<RecordingCallBack>();
        m_pay = std::make_shared<RecordingCallBack>();
        // The game registers its own handler before the receiver starts, so it stays.
        Omnigate::getInstance().Init("SdkGateway", m_general);
        Engine::SceneObject::Create("SdkGateway").AddComponent<OmnigateGObject>();
        Engine::PlayerLoop::Instance().RunFrame();
    }

    // Sending only hands the message over; the frame delivers it. Leaving the frame out would let
    // a test check its recorders too early.
    void Deliver(const std::string& module, const std::string& function, const std::string& result)
    {
        ASSERT_TRUE(Adapter().SendReply(module, function, result));
        Engine::PlayerLoop::Instance().RunFrame();
    }
    // Passes the text on exactly as written, so malformed messages can be sent too, which Deliver
    // cannot do because it builds the message from its parts.
    void DeliverRaw(const std::string& text)
    {
        ASSERT_TRUE(Adapter().SendRawMessage(text));
        Engine::PlayerLoop::Instance().RunFrame();
    }

    // Shared with Omnigate, so a test can compare the registered handler by identity and read what
    // it recorded.
    std::shared_ptr<RecordingCallBack> m_general;
    std::shared_ptr<RecordingCallBack> m_pay;
};

TEST_F(AndroidCallOmnigateTest, TheReceiverIsNamedToTheSdkAndKeepsTheGamesHandler)
{
    EXPECT_EQ(Adapter().ReceiverObject(), "SdkGateway");
    EXPECT_EQ(Adapter().ReceiverMethod(), "CallBack");
    EXPECT_EQ(Omnigate::getInstance().callbackImp(), m_general) << "the receiver's default handler came second";
    EXPECT_TRUE(Omnigate::getInstance().IsInitialized());
}

TEST_F(AndroidCallOmnigateTest, EachMessageReachesTheHandlerItsRowNames)
{
    const std::string done = R"({"code":1,"msg":"","data":{}})";
    // In each row one count is 1 and the other 0, so a message delivered to both handlers or to
    // neither fails.
    struct Row {
        const char* what;
        bool payHandler;  // registered before the message
        const char* module;
        const char* function;
        int general;  // results that reach the general handler
        int pay;      // and the payment handler
    } rows[] = {
        {"other platform function", false, "platform", "login", 1, 0},
        {"another module", false, "tools", "getLanguage", 1, 0},
        {"pay without a payment handler", false, "platform", "pay", 1, 0},
        {"pay with a payment handler", true, "platform", "pay", 0, 1},
        {"other platform function with a payment handler", true, "platform", "logout", 1, 0},
        {"pay of another module", true, "tools", "pay", 1, 0},
        {"init of another module", false, "tools", "init", 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The payment handler would otherwise stay registered from one row to the next and take
        // the pay message of a row that expects none.
        Omnigate::getInstance().Reset();
        m_general->m_results.clear();
        m_pay->m_results.clear();
        Omnigate::getInstance().Init("SdkGateway", m_general);
        if (row.payHandler) {
            Omnigate::getInstance().InitPayCallBack(m_pay);
        }
        Deliver(row.module, row.function, done);
        ASSERT_EQ(m_general->m_results.size(), static_cast<std::size_t>(row.general));
        ASSERT_EQ(m_pay->m_results.size(), static_cast<std::size_t>(row.pay));
        const RecordingCallBack::Result& got = row.general ? m_general->m_results[0] : m_pay->m_results[0];
        EXPECT_EQ(got.moduleName, row.module);
        EXPECT_EQ(got.funcName, row.function);
        EXPECT_EQ(got.result, done) << "the result document is handed on as its text";
    }
    // An init from the module "tools" is an ordinary result: only the platform's own init is
    // answered with setReceiveCallBack.
    EXPECT_EQ(Adapter().ReceiveCallBackCount(), 0);
}

TEST_F(AndroidCallOmnigateTest, OnlyTheFirstInitResultReachesTheHandler)
{
    EXPECT_FALSE(AndroidCallOmnigate::getInstance().isReceiveCallBack());
    for (int i = 0; i < 3; ++i) {
        Deliver("platform", "init", R"({"code":1,"msg":"first","data":{}})");
    }
    ASSERT_EQ(m_general->m_results.size(), 1U);
    EXPECT_EQ(m_general->m_results[0].funcName, "init");
    EXPECT_TRUE(AndroidCallOmnigate::getInstance().isReceiveCallBack());
    // Three were sent and the first was handed on, which leaves two.
    EXPECT_EQ(Adapter().ReceiveCallBackCount(), 2) << "each later init is answered with setReceiveCallBack";
    EXPECT_TRUE(m_general->m_failures.empty());
}

TEST_F(AndroidCallOmnigateTest, AnInitResultWithoutAHandlerIsDroppedAndTheNextOneStillCounts)
{
    Omnigate::getInstance().Reset();
    Deliver("platform", "init", R"({"code":1})");
    // A dropped result must not set the flag. If it did, the init sent below would count as a
    // repeat and never reach the handler registered in between.
    EXPECT_FALSE(AndroidCallOmnigate::getInstance().isReceiveCallBack());
    EXPECT_EQ(Adapter().ReceiveCallBackCount(), 0);

    Omnigate::getInstance().Init("SdkGateway", m_general);
    Deliver("platform", "init", R"({"code":1})");
    EXPECT_EQ(m_general->m_results.size(), 1U);
}

TEST_F(AndroidCallOmnigateTest, MessagesThatCannotBeDispatchedReportTheRawTextAndTheReason)
{
    // The brackets are balanced, so this is valid JSON and only the depth limit can refuse it.
    // Code that recurses once per level could run out of stack on 100000 levels.
    const std::string deepResult = R"({"modulename":"platform","methodname":"login","result":)" +
                                   std::string(100000, '[') + std::string(100000, ']') + "}";
    // The reasons follow the checks a message has to pass: it must parse, be an object, and hold
    // modulename, methodname and result. A name must be text, while a result may be another JSON
    // value, as a later test shows.
    const struct {
        std::string text;
        const char* reason;  // part of the reason after the colon
    } cases[] = {
        {deepResult, "nests deeper than 256 levels"},
        {std::string(200000, 'x'), "parse error"},
        {"not json at all", "parse error"},
        {R"({"modulename":"platform","methodname":"login")", "parse error"},
        {R"(["platform","login","{}"])", "not a JSON object"},
        {R"({"methodname":"login","result":"{}"})", "\"modulename\" is missing"},
        {R"({"modulename":"platform","result":"{}"})", "\"methodname\" is missing"},
        {R"({"modulename":"platform","methodname":"login"})", "\"result\" is missing"},
        {R"({"modulename":7,"methodname":"login","result":"{}"})", "\"modulename\" is not a text"},
        {"", "parse error"},
    };
    for (const auto& item : cases) {
        // Two of the texts are about 200000 characters long, so the trace shows only the start.
        SCOPED_TRACE(item.text.substr(0, 60));
        // Only failures are cleared between rows; results pile up, so the check after the loop
        // covers every row.
        m_general->m_failures.clear();
        DeliverRaw(item.text);
        ASSERT_EQ(m_general->m_failures.size(), 1U);
        EXPECT_EQ(m_general->m_failures[0].code, -100);
        EXPECT_EQ(m_general->m_failures[0].code, OmnigateV4::ErrorCode::NOT_INIT);
        const std::string prefix = item.text + ":";
        // rfind with position 0 looks only at the start, which makes it a prefix test that does
        // not scan the long texts.
        EXPECT_EQ(m_general->m_failures[0].msg.rfind(prefix, 0), 0U) << m_general->m_failures[0].msg.substr(0, 200);
        // The search begins behind the raw text. Otherwise a reason that names a field could be
        // found in the message itself.
        EXPECT_NE(m_general->m_failures[0].msg.find(item.reason, prefix.size()), std::string::npos)
            << m_general->m_failures[0].msg.substr(prefix.size(), 200);
    }
    EXPECT_TRUE(m_general->m_results.empty());
}

TEST_F(AndroidCallOmnigateTest, AHandlerThatThrowsIsReportedAsAFailedMessage)
{
    m_general->m_throwOnCallBack = true;
    Deliver("platform", "login", R"({"code":1})");
    // The recorder notes the result before it throws, so one message shows up both as a result and
    // as a failure.
    ASSERT_EQ(m_general->m_results.size(), 1U);
    ASSERT_EQ(m_general->m_failures.size(), 1U);
    EXPECT_EQ(m_general->m_failures[0].code, -100);
    EXPECT_NE(m_general->m_failures[0].msg.find(":handler gave up"), std::string::npos) << m_general->m_failures[0].msg;
    // The message that Deliver built starts with methodname, ahead of modulename, unlike the raw
    // texts written out in the other tests.
    EXPECT_EQ(m_general->m_failures[0].msg.rfind(R"({"methodname":"login")", 0), 0U) << "the raw message comes first";

    // A payment handler's failure goes to the general handler, which is the one that hears of failures.
    m_pay->m_throwOnCallBack = true;
    Omnigate::getInstance().InitPayCallBack(m_pay);
    Deliver("platform", "pay", R"({"code":1})");
    EXPECT_EQ(m_pay->m_failures.size(), 0U);
    // The count includes the failure from the first half, since the list was not cleared: one for
    // login and one for pay.
    EXPECT_EQ(m_general->m_failures.size(), 2U);
}

TEST_F(AndroidCallOmnigateTest, WithoutAHandlerEvenMalformedMessagesAreDroppedSilently)
{
    Omnigate::getInstance().Reset();
    m_lines.clear();
    // Called directly, without adapter or frame, so an exception that escaped CallBack would fail
    // the test here. The second message is well formed, which covers both ways a message can
    // arrive with no handler.
    AndroidCallOmnigate::getInstance().CallBack("not json");
    AndroidCallOmnigate::getInstance().CallBack(R"({"modulename":"platform","methodname":"pay","result":"{}"})");
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(AndroidCallOmnigateTest, AResultSentAsAJsonValueIsHandedOnAsItsText)
{
    DeliverRaw(R"({"modulename":"tools","methodname":"getCountry","result":{"code":1,"data":"CN"}})");
    ASSERT_EQ(m_general->m_results.size(), 1U);
    // The text is parsed rather than compared, because writing a JSON value out again may change
    // its spacing and key order.
    EXPECT_EQ(Json::parse(m_general->m_results[0].result).at("data"), "CN");
}

TEST_F(AndroidCallOmnigateTest, AnInvokeIsAnsweredThroughTheReceiver)
{
    // Replies are scripted under "module.function"; the Invoke below must ask for the same pair to
    // get this one.
    Adapter().SetReplies("tools.getLanguage", {R"({"code":1,"msg":"","data":"zh-CN"})"});
    Omnigate::getInstance().Invoke(OmnigateV4::OmnigateTools::MODULE_NAME,
                                   OmnigateV4::OmnigateTools::FUNC_GET_LANGUAGE);
    EXPECT_TRUE(m_general->m_results.empty()) << "the answer comes with a later frame";
    Engine::PlayerLoop::Instance().RunFrame();
    ASSERT_EQ(m_general->m_results.size(), 1U);
    EXPECT_EQ(m_general->m_results[0].moduleName, "tools");
    EXPECT_EQ(Json::parse(m_general->m_results[0].result).at("data"), "zh-CN");
}

}  // namespace
