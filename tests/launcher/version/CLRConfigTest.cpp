/*
 * Feeds JSON texts to CLRConfig's local and remote parsers and checks three results: the parsed
 * record, the endpoints kept in CLRConsts, and the lines in the error log. Two base documents at
 * the top are the starting point, and With makes variants that differ from them in one key. The
 * records, endpoints and game version are static state, so the tests count on the fixture to start
 * clean and reset by hand when they go through several cases. Later tests write the local record
 * to AppConfig.txt and read it back, then make that write fail.
 */
#include "launcher/version/CLRConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "launcher/boot/CLRConsts.h"
#include "launcher/version/CLRData.h"
#include "launcher/version/CLRJsonData.h"
#include "tests/launcher/support/LauncherTestState.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The forms differ on purpose: AppRange has blanks at both ends, IsReviewMode is a string while
// IsCrypto is a real boolean, and downloadWhilePlay is in capitals. Sixteen of the keys fill the
// record; HotUpdateUrl, GetServerListUrl and GetNoticeUrl go to CLRConsts instead.
const char* const kRemote = R"({
  "AppRange": " 1.0-2.0 ", "CSVersion": "35", "CSMD5": "c5", "APPDownloadUrl": "https://dl.example/app.pkg",
  "OverrideOpGameId": "1234", "LuaVersion": "8", "LuaMD5": "l8", "ABVersion": "120", "ABMD5": "a120",
  "AudioVersion": "3", "AudioMD5": "au3", "TableVersion": "7", "TableMD5": "t7",
  "IsReviewMode": "false", "IsCrypto": true, "Extra": {"downloadWhilePlay": "TRUE", "x": [1, 2]},
  "HotUpdateUrl": ["cdn1.example/game/line1/pub", "cdn2.example/game/line2/pub"],
  "GetServerListUrl": "https://list.example/servers.json", "GetNoticeUrl": "https://notice.example/n.json"
})";

// Holds just the keys the local form requires. OverrideOpGameId is present but empty, which
// satisfies the check, whereas a missing key fails it.
const char* const kLocal = R"({
  "AppRange": "r", "CSVersion": "35", "CSMD5": "c5", "OverrideOpGameId": "", "LuaVersion": "8", "LuaMD5": "l8",
  "ABVersion": "120", "ABMD5": "a120", "AudioVersion": "3", "AudioMD5": "au3", "IsReviewMode": false
})";

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that can't be opened gives an empty
    // string, so callers that need content must check for that themselves.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The document with one key removed or replaced; value "-" removes it.
std::string With(const char* document, const std::string& key, const std::string& value)
{
    nlohmann::json json = nlohmann::json::parse(document);
    if (value == "-") {
        json.erase(key);
    } else {
        // The value is itself JSON text, so a string needs its own quotes: "36" in quotes sets a
        // string, a bare 36 sets a number. The dump is compact and its keys are sorted, so callers
        // can't rely on the layout of the base document.
        json[key] = nlohmann::json::parse(value);
    }
    return json.dump();
}

// Returns false both when the text can't be parsed and when the parser refuses the document. The
// document is destroyed on return, so the tests read the results from the static record.
bool ParseRemoteText(const std::string& text)
{
    const std::optional<CLRJsonData> document = CLRJsonData::Parse(text);
    return document && CLRConfig::ParseRemoteAppConfig(&*document);
}

class CLRConfigTest : public LauncherTest::LauncherState {};

TEST_F(CLRConfigTest, RemoteDocumentFillsTheRecordAndTheEndpoints)
{
    ASSERT_TRUE(ParseRemoteText(kRemote));
    ASSERT_TRUE(CLRConfig::RemoteAppConfigData);
    const CLRAppConfigData& remote = *CLRConfig::RemoteAppConfigData;
    EXPECT_EQ(remote.AppRange, "1.0-2.0");  // trimmed
    EXPECT_EQ(remote.CSVersion, "35");
    EXPECT_EQ(remote.CSMD5, "c5");
    EXPECT_EQ(remote.APPDownloadUrl, "https://dl.example/app.pkg");
    EXPECT_EQ(remote.OverrideOpGameId, "1234");
    EXPECT_EQ(remote.LuaVersion, "8");
    EXPECT_EQ(remote.ABVersion, "120");
    EXPECT_EQ(remote.AudioMD5, "au3");
    EXPECT_EQ(remote.TableVersion, "7");
    EXPECT_EQ(remote.TableMD5, "t7");
    EXPECT_FALSE(remote.IsReviewMode);
    EXPECT_TRUE(remote.IsCrypto);
    // Extra is kept as compact JSON text rather than as an object. The parser also looks inside
    // it, which is how "TRUE" switches downloadWhilePlay on in the check below.
    EXPECT_EQ(remote.Extra, R"({"downloadWhilePlay":"TRUE","x":[1,2]})");
    EXPECT_EQ(remote.AudioInterVersion, "");
    EXPECT_TRUE(CLRConsts::downloadWhilePlay);
    EXPECT_EQ(CLRConsts::serverCdn(), "cdn1.example/game/line1/pub");
    EXPECT_EQ(CLRConsts::serverCdn2(), "cdn2.example/game/line2/pub");
    EXPECT_EQ(CLRConsts::serverListUrl(), "https://list.example/servers.json");
    EXPECT_EQ(CLRConsts::noticeUrl(), "https://notice.example/n.json");
    EXPECT_TRUE(Log().errors.empty());
}

// Covers both ways of leaving a key out: three keys are removed and TableMD5 is set to null.
// Strings then read as empty and booleans as false.
TEST_F(CLRConfigTest, RemoteOptionalKeysMayBeAbsentOrNull)
{
    std::string text = With(kRemote, "TableVersion", "-");
    text = With(text.c_str(), "TableMD5", "null");
    text = With(text.c_str(), "IsCrypto", "-");
    text = With(text.c_str(), "Extra", "-");
    ASSERT_TRUE(ParseRemoteText(text));
    EXPECT_EQ(CLRConfig::RemoteAppConfigData->TableVersion, "");
    EXPECT_EQ(CLRConfig::RemoteAppConfigData->TableMD5, "");
    EXPECT_FALSE(CLRConfig::RemoteAppConfigData->IsCrypto);
    EXPECT_EQ(CLRConfig::RemoteAppConfigData->Extra, "");
    EXPECT_FALSE(CLRConsts::downloadWhilePlay);
}

TEST_F(CLRConfigTest, OneDownloadRootServesBothLines)
{
    // The single entry is trimmed and then used for both lines, so switching lines still gives a
    // usable root.
    ASSERT_TRUE(ParseRemoteText(With(kRemote, "HotUpdateUrl", R"([" only.example/x "])")));
    EXPECT_EQ(CLRConsts::serverCdn(), "only.example/x");
    EXPECT_EQ(CLRConsts::serverCdn2(), "only.example/x");
}

TEST_F(CLRConfigTest, EveryRequiredRemoteKeyIsRequired)
{
    for (const char* key :
         {"AppRange", "CSVersion", "CSMD5", "APPDownloadUrl", "OverrideOpGameId", "LuaVersion", "LuaMD5", "ABVersion",
          "ABMD5", "AudioVersion", "AudioMD5", "IsReviewMode", "HotUpdateUrl", "GetServerListUrl", "GetNoticeUrl"}) {
        for (const char* absent : {"-", "null"}) {
            SCOPED_TRACE(std::string(key) + " " + absent);
            // Cleared in each round, because otherwise a message about the same key from the "-"
            // round would satisfy the check in the "null" round.
            Log().errors.clear();
            EXPECT_FALSE(ParseRemoteText(With(kRemote, key, absent)));
            EXPECT_THAT(Log().errors, Contains(HasSubstr(key)));
            // The record made before the failure stays in place.
            EXPECT_TRUE(CLRConfig::RemoteAppConfigData);
        }
    }
}

TEST_F(CLRConfigTest, MalformedRemoteShapesFailClearly)
{
    struct Case {
        const char* key;
        const char* value;
    };
    // HotUpdateUrl must be a non-empty array of strings: one bad entry spoils it, as in ["a", 2],
    // and numbers are not turned into text. Extra must be an object in the remote form, though the
    // local form takes any value.
    for (const Case& c :
         {Case{"HotUpdateUrl", "[]"}, Case{"HotUpdateUrl", R"("cdn.example")"}, Case{"HotUpdateUrl", "[null]"},
          Case{"HotUpdateUrl", R"(["a", null])"}, Case{"HotUpdateUrl", "[3091]"}, Case{"HotUpdateUrl", "[true]"},
          Case{"HotUpdateUrl", R"([{"host": "a"}])"}, Case{"HotUpdateUrl", R"(["a", 2])"},
          Case{"HotUpdateUrl", R"([["a"]])"}, Case{"Extra", "[1]"}, Case{"Extra", R"("text")"}, Case{"Extra", "5"}}) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        // Empties the endpoints first, so the last check in the loop shows that this document set
        // none of them.
        CLRConsts::ResetState();
        Log().errors.clear();
        EXPECT_FALSE(ParseRemoteText(With(kRemote, c.key, c.value)));
        EXPECT_THAT(Log().errors, Contains(HasSubstr(c.key)));
        EXPECT_EQ(CLRConsts::serverCdn(), "");  // endpoints untouched by a failed document
    }
}

TEST_F(CLRConfigTest, AbsentOrNonObjectRemoteDocumentFails)
{
    ASSERT_TRUE(ParseRemoteText(kRemote));
    Log().errors.clear();
    // No document and a JSON null document alike: no new record replaces the one held.
    const std::optional<CLRJsonData> null = CLRJsonData::Parse(" null ");
    ASSERT_TRUE(null);
    for (const CLRJsonData* absent : {static_cast<const CLRJsonData*>(nullptr), &*null}) {
        EXPECT_FALSE(CLRConfig::ParseRemoteAppConfig(absent));
        ASSERT_TRUE(CLRConfig::RemoteAppConfigData);
        EXPECT_EQ(CLRConfig::RemoteAppConfigData->CSVersion, "35");
    }
    // One line for each of the two loop rounds: both kinds of absence log the same message.
    EXPECT_THAT(Log().errors, ElementsAre("从文件服务器取得的版本控制AppConfig.json文件为空",
                                          "从文件服务器取得的版本控制AppConfig.json文件为空"));
    // These are valid JSON, so the parse succeeds; they fail because the top level is not an
    // object.
    for (const char* text : {"[1,2]", "5", "\"x\"", "true"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseRemoteText(text));
    }
}

TEST_F(CLRConfigTest, BooleanTexts)
{
    struct Case {
        const char* value;
        bool expected;
    };
    // Only the JSON value true, or the text "true" in any letter case with blanks around it,
    // counts as true. Anything else present, even 1 or {}, reads as false and does not fail the
    // document.
    for (const Case& c :
         {Case{R"("true")", true}, Case{R"("TRUE")", true}, Case{"true", true}, Case{R"("  True ")", true},
          Case{R"("false")", false}, Case{"false", false}, Case{R"("1")", false}, Case{"1", false},
          Case{R"("yes")", false}, Case{R"("")", false}, Case{"{}", false}}) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(ParseRemoteText(With(kRemote, "IsReviewMode", c.value)));
        EXPECT_EQ(CLRConfig::RemoteAppConfigData->IsReviewMode, c.expected);
    }
}

TEST_F(CLRConfigTest, ValueTextForms)
{
    struct Case {
        const char* value;
        const char* text;
    };
    // A value that is not a string is turned into text: 2.0 loses its fraction and true becomes
    // "True". Trimming also takes the ideographic and no-break spaces. 18446744073709551615 is the
    // largest unsigned 64-bit number and must come through digit for digit, which a detour through
    // double would not allow.
    for (const Case& c :
         {Case{"35", "35"}, Case{"-7", "-7"}, Case{"1.5", "1.5"}, Case{"2.0", "2"}, Case{"true", "True"},
          Case{R"(" \t 1.2.3 \n")", "1.2.3"}, Case{R"("\u3000全角\u00a0")", "全角"}, Case{"[1, \"a\"]", R"([1,"a"])"},
          Case{"18446744073709551615", "18446744073709551615"}}) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(ParseRemoteText(With(kRemote, "CSVersion", c.value)));
        EXPECT_EQ(CLRConfig::RemoteAppConfigData->CSVersion, c.text);
    }
}

TEST_F(CLRConfigTest, ReviewModeNeedsTheFlagAndFourDigits)
{
    struct Case {
        const char* isReviewMode;
        const char* overrideOpGameId;
        bool expected;
    };
    // The id is checked after conversion and trimming, so the number 1234 and " 0042 " both pass.
    // Exactly four ASCII digits are needed; the Arabic-Indic digits in the list are refused.
    for (const Case& c :
         {Case{"true", R"("1234")", true}, Case{"true", "1234", true}, Case{"true", R"(" 0042 ")", true},
          Case{"true", R"("123")", false}, Case{"true", R"("12345")", false}, Case{"true", R"("12a4")", false},
          Case{"true", R"("١٢٣٤")", false}, Case{"false", R"("1234")", false}}) {
        SCOPED_TRACE(std::string(c.isReviewMode) + " " + c.overrideOpGameId);
        std::string text = With(kRemote, "IsReviewMode", c.isReviewMode);
        ASSERT_TRUE(ParseRemoteText(With(text.c_str(), "OverrideOpGameId", c.overrideOpGameId)));
        EXPECT_EQ(CLRConfig::IsReviewModeProcess(), c.expected);
    }
    // Without a remote record the answer is false, so callers may ask before any configuration has
    // arrived.
    CLRConfig::Reset();
    EXPECT_FALSE(CLRConfig::IsReviewModeProcess());
}

TEST_F(CLRConfigTest, LocalDocumentIgnoresTheEndpointKeys)
{
    // A complete remote document goes to the local parser. Its record fields are taken, but its
    // endpoints and the downloadWhilePlay inside Extra must not leak into CLRConsts.
    ASSERT_TRUE(CLRConfig::ParseLocalAppConfig(With(kRemote, "CSVersion", R"("36")")));
    EXPECT_EQ(CLRConfig::LocalAppConfigData().CSVersion, "36");
    EXPECT_EQ(CLRConfig::LocalAppConfigData().APPDownloadUrl, "https://dl.example/app.pkg");
    EXPECT_EQ(CLRConsts::serverCdn(), "");
    EXPECT_FALSE(CLRConsts::downloadWhilePlay);
    EXPECT_FALSE(CLRConfig::RemoteAppConfigData);
}

TEST_F(CLRConfigTest, LocalRequiredAndOptionalKeys)
{
    // Compared with the remote list, APPDownloadUrl and the three endpoint keys are not required
    // here.
    for (const char* key : {"AppRange", "CSVersion", "CSMD5", "OverrideOpGameId", "LuaVersion", "LuaMD5", "ABVersion",
                            "ABMD5", "AudioVersion", "AudioMD5", "IsReviewMode"}) {
        SCOPED_TRACE(key);
        Log().errors.clear();
        EXPECT_FALSE(CLRConfig::ParseAppConfig(With(kLocal, key, "-")));
        EXPECT_THAT(Log().errors, Contains(HasSubstr(key)));
    }
    // Optional here, and "Extra" may be any value.
    const std::optional<CLRAppConfigData> parsed =
        CLRConfig::ParseAppConfig(With(kLocal, "Extra", "[1, {\"a\": null}]"));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->APPDownloadUrl, "");
    EXPECT_EQ(parsed->Extra, R"([1,{"a":null}])");
    // A string is stored trimmed and without its quotes, unlike the array above, which is stored
    // as compact JSON.
    EXPECT_EQ(CLRConfig::ParseAppConfig(With(kLocal, "Extra", R"(" plain ")"))->Extra, "plain");
}

// An empty view and no text at all end the same way: false, with two errors logged. The record can
// still be read afterwards and equals a default one.
TEST_F(CLRConfigTest, EmptyLocalTextLogsBothLinesAndReadsAsAnEmptyRecord)
{
    EXPECT_FALSE(CLRConfig::ParseLocalAppConfig(std::string_view()));
    EXPECT_THAT(Log().errors, ElementsAre("appConfigStr为空， 无法解析", "读取本地版本控制AppConfig.json文件出错"));
    EXPECT_EQ(CLRConfig::LocalVersion(), "");
    EXPECT_EQ(CLRConfig::LocalAppConfigData(), CLRAppConfigData{});
    Log().errors.clear();
    EXPECT_FALSE(CLRConfig::ParseLocalAppConfig(std::nullopt));
    EXPECT_EQ(Log().errors.size(), 2u);
}

TEST_F(CLRConfigTest, HostileLocalTexts)
{
    struct Case {
        std::string text;
        bool gives;  // a record at all
        bool empty;  // an empty record
    };
    // A parser that recursed once per bracket could exhaust the stack on 100000 levels, so this
    // text has to be refused, not merely survived.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The value alone is kMaxBytes long, so the key and braces around it push the well-formed
    // document over the limit.
    const std::string huge = "{\"AppRange\":\"" + std::string(CLRJsonData::kMaxBytes, 'x') + "\"}";
    const Case cases[] = {
        {"   \n\t", true, true},           // holds no value
        {"null", true, true},              // holds no value
        {"\xEF\xBB\xBFnull", true, true},  // with a byte-order mark
        {"{", false, false},               // truncated
        {std::string(kLocal).substr(0, 60), false, false},
        {"{\"AppRange\": \"a\" \"b\"}", false, false},
        {"[]", false, false},
        {"42", false, false},
        {"{}", false, false},
        {deep, false, false},
        {huge, false, false},
        {std::string("{\"a\":\"\0\"}", 9), false, false},
        {"{'AppRange': 'single quotes'}", false, false},
        {"\xFF\xFE{\x00}", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        const std::optional<CLRAppConfigData> parsed = CLRConfig::ParseAppConfig(c.text);
        EXPECT_EQ(parsed.has_value(), c.gives);
        if (parsed && c.empty) {
            EXPECT_EQ(*parsed, CLRAppConfigData{});
        }
        // The same text must get the same verdict from the call that stores the record and the
        // call that only returns it.
        EXPECT_EQ(CLRConfig::ParseLocalAppConfig(c.text), c.gives);
    }
}

TEST_F(CLRConfigTest, IllFormedUtf8IsReplacedNotRefused)
{
    // With would throw on ill-formed bytes, so it runs with the placeholder "v", and the raw bytes
    // are put into the finished text. C3 announces a second byte but 28 is a plain bracket, so C3
    // becomes one replacement character, the bracket stays, and FF becomes another.
    const std::optional<CLRAppConfigData> parsed = CLRConfig::ParseAppConfig(
        With(kLocal, "CSVersion", R"("v")")
            .replace(With(kLocal, "CSVersion", R"("v")").find("\"v\""), 3, "\"v\xC3\x28\xFF\""));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->CSVersion, "v\xEF\xBF\xBD(\xEF\xBF\xBD");
}

TEST_F(CLRConfigTest, RemoteTextFormUsesTheLocalParser)
{
    EXPECT_TRUE(CLRConfig::ParseRemoteAppConfig(std::string_view(kLocal)));
    EXPECT_EQ(CLRConfig::RemoteAppConfigData->CSVersion, "35");
    EXPECT_EQ(CLRConsts::serverCdn(), "");
    EXPECT_FALSE(CLRConfig::ParseRemoteAppConfig(std::string_view("{")));
    // A refused text clears the remote record, whereas the overload taking a document keeps the
    // earlier one when it fails.
    EXPECT_FALSE(CLRConfig::RemoteAppConfigData);
    EXPECT_THAT(Log().errors, Contains("从文件服务器取得的版本控制AppConfig.json文件出错"));
}

TEST_F(CLRConfigTest, WrittenLocalFileReadsBackTheSameRecord)
{
    // A reference to the live record, so these assignments are what gets written. The quotes in
    // the address and the non-ASCII version check the escaping.
    CLRAppConfigData& local = CLRConfig::LocalAppConfigData();
    local.CSVersion = "36";
    local.CSMD5 = "d41d8cd98f00b204e9800998ecf8427e";
    local.APPDownloadUrl = "https://dl.example/a?b=\"c\"";
    local.LuaVersion = "列车";
    local.ABVersion = "120";
    local.TableMD5 = "t";
    local.AudioInterVersion = "9";
    local.AudioInterMD5 = "i9";
    local.AppRange = "r";
    local.IsCrypto = true;
    local.IsReviewMode = true;
    local.Extra = R"({"downloadWhilePlay":"true"})";
    ASSERT_TRUE(CLRConfig::RefreshLocalAppConfig());

    const std::string text = ReadFile(P() + "/AppConfig.txt");
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.substr(0, 3), "\xEF\xBB\xBF");
    const nlohmann::json written = nlohmann::json::parse(text);
    // The sixteen keys a document can supply plus the two AudioInter fields. Fields left unset
    // here, such as LuaMD5, are written as well.
    EXPECT_EQ(written.size(), 18u);
    EXPECT_TRUE(written["IsCrypto"].is_boolean());
    EXPECT_TRUE(written["IsReviewMode"].is_boolean());
    EXPECT_EQ(written["AudioInterMD5"], "i9");

    // Must be a copy: local refers to the static record, which the reset and the parse below
    // change.
    const CLRAppConfigData expected = local;
    CLRConfig::Reset();
    ASSERT_TRUE(CLRConfig::ParseLocalAppConfig(text));
    CLRAppConfigData readBack = CLRConfig::LocalAppConfigData();
    EXPECT_EQ(readBack.AudioInterVersion, "");  // never read from a document
    // The two AudioInter values are written but not read back, so they are copied over to let the
    // comparison cover every other field.
    readBack.AudioInterVersion = expected.AudioInterVersion;
    readBack.AudioInterMD5 = expected.AudioInterMD5;
    EXPECT_EQ(readBack, expected);
    // No temporary file is left beside it.
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(P())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

TEST_F(CLRConfigTest, WriteBackCreatesTheFolderAndReplacesTheOldFile)
{
    std::filesystem::remove_all(P());
    CLRConfig::LocalAppConfigData().CSVersion = "1";
    ASSERT_TRUE(CLRConfig::RefreshLocalAppConfig());
    CLRConfig::LocalAppConfigData().CSVersion = "2";
    ASSERT_TRUE(CLRConfig::RefreshLocalAppConfig());
    EXPECT_EQ(nlohmann::json::parse(ReadFile(P() + "/AppConfig.txt"))["CSVersion"], "2");
}

TEST_F(CLRConfigTest, WriteBackWithoutAPersistentDirectoryWritesNothing)
{
    // With an empty persistent path the configuration path is empty too, and the refresh reports
    // failure instead of writing to a relative path.
    Engine::Application::SetPersistentDataPath("");
    CLRConsts::ResetState();
    EXPECT_EQ(CLRConsts::PersistAppConfigPath(), "");
    EXPECT_FALSE(CLRConfig::RefreshLocalAppConfig());
}

TEST_F(CLRConfigTest, FailedWriteLeavesWhatWasThereAndNoTemporaryFile)
{
    // A folder in the file's place cannot be replaced by a rename, not even by root.
    std::filesystem::create_directories(P() + "/AppConfig.txt/keep");
    CLRConfig::LocalAppConfigData().CSVersion = "new";
    EXPECT_FALSE(CLRConfig::RefreshLocalAppConfig());
    EXPECT_TRUE(std::filesystem::is_directory(P() + "/AppConfig.txt/keep"));
    int entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(P())) {
        ++entries;
    }
    // The one entry is the folder itself; a second would be a temporary file left by the failed
    // rename.
    EXPECT_EQ(entries, 1);
    EXPECT_THAT(Log().errors, Contains(HasSubstr("AppConfig.txt")));
}

TEST_F(CLRConfigTest, VersionStringAndLocalVersions)
{
    EXPECT_EQ(CLRConfig::LocalVersion(), "");
    EXPECT_EQ(CLRConfig::LocalABVersion(), "");
    CLRData::GameVersionStr = "1.2.0";
    ASSERT_TRUE(CLRConfig::ParseLocalAppConfig(kLocal));
    // The parts are the game version, CSVersion, LuaVersion and ABVersion in that order: 1.2.0,
    // 35, 8, 120. LocalVersion below gives the LuaVersion part, not CSVersion.
    EXPECT_EQ(CLRConfig::GetVersionString(), "1.2.0.35.8.120");
    EXPECT_EQ(CLRConfig::LocalVersion(), "8");
    EXPECT_EQ(CLRConfig::LocalABVersion(), "120");
    // Puts the start value back, since the game version is static and would otherwise carry over
    // into later tests.
    CLRData::GameVersionStr = "0.0.1";
}

}  // namespace
