/*
 * Checks WriteConfigDocument by writing a config document and reading it back through the
 * launcher's own remote parser. Options() returns a complete valid set, and each test changes only
 * what it is about. Parsing fills static state in CLRConfig and CLRConsts, which the tests then
 * inspect; SetUp resets both so that no value from an earlier test can make a check pass.
 */
#include "tools/content/ConfigWriter.h"

#include <gtest/gtest.h>

#include "launcher/boot/CLRConsts.h"
#include "launcher/version/CLRConfig.h"
#include "launcher/version/CLRJsonData.h"
#include "tests/tools/content/support/ContentTestDir.h"

namespace {

namespace fs = std::filesystem;
using namespace PelagoContent;

class ConfigWriterTest : public ContentTest::ContentTestDir {
protected:
    void SetUp() override
    {
        ContentTestDir::SetUp();
        CLRConfig::Reset();
        CLRConsts::ResetState();
    }

    // The two ids differ, so swapping them would show in the output path. The digest mixes upper
    // and lower case in its 32 digits, so both must be accepted and kept as given.
    ConfigOptions Options() const
    {
        ConfigOptions options;
        options.root = Root() / "www";
        options.opGameId = "3091";
        options.opId = "2150";
        options.version = "1.2.0";
        options.csVersion = "7";
        options.csMd5 = "0123456789abcdefABCDEF0123456789";
        options.lines = {"cdn1.example/game/line1/pub"};
        return options;
    }

    // The written document through the launcher's own remote parser.
    bool ParsesAsRemote(const fs::path& path)
    {
        std::optional<CLRJsonData> document = CLRJsonData::Parse(Read(path));
        // The test on document comes first, so text that is not valid JSON gives false and the
        // launcher's parser is not called on an empty optional.
        return document && CLRConfig::ParseRemoteAppConfig(&*document);
    }
};

TEST_F(ConfigWriterTest, OneLineServesBothAndTheLauncherReadsEveryKey)
{
    ConfigOptions options = Options();
    // Extra fields use the launcher's own key names, and their values are text even for a number
    // such as "120".
    options.fields = {{"GetServerListUrl", "https://list.example/s.json"}, {"ABVersion", "120"}};
    fs::path written;
    ASSERT_TRUE(WriteConfigDocument(options, &written).Ok());
    // The path is made of root, game id, op id and version, in that order, and then the file name.
    EXPECT_EQ(written, Root() / "www/3091/2150/1.2.0/config.json");
    ASSERT_TRUE(ParsesAsRemote(written));
    EXPECT_EQ(CLRConfig::RemoteAppConfigData->CSVersion, "7");
    EXPECT_EQ(CLRConfig::RemoteAppConfigData->CSMD5, "0123456789abcdefABCDEF0123456789");
    EXPECT_EQ(CLRConfig::RemoteAppConfigData->ABVersion, "120");
    EXPECT_FALSE(CLRConfig::RemoteAppConfigData->IsReviewMode);
    EXPECT_EQ(CLRConsts::serverCdn(), "cdn1.example/game/line1/pub");
    // With a single download line both addresses must be filled, so the second repeats the first.
    EXPECT_EQ(CLRConsts::serverCdn2(), "cdn1.example/game/line1/pub");
    EXPECT_EQ(CLRConsts::serverListUrl(), "https://list.example/s.json");
}

TEST_F(ConfigWriterTest, TwoLinesSuffixExtraAndFlags)
{
    ConfigOptions options = Options();
    // The suffix goes between "config" and ".json", giving config_review.json.
    options.suffix = "_review";
    options.lines = {"cdn1.example/a", "cdn2.example/b"};
    // The extra JSON can carry values that are not text, here a boolean that must reach the
    // launcher as true.
    options.extraJson = R"({"downloadWhilePlay": true})";
    options.reviewMode = true;
    fs::path written;
    ASSERT_TRUE(WriteConfigDocument(options, &written).Ok());
    EXPECT_EQ(written.filename(), "config_review.json");
    ASSERT_TRUE(ParsesAsRemote(written));
    // With two lines the order matters: the first becomes serverCdn and the second serverCdn2.
    EXPECT_EQ(CLRConsts::serverCdn(), "cdn1.example/a");
    EXPECT_EQ(CLRConsts::serverCdn2(), "cdn2.example/b");
    EXPECT_TRUE(CLRConsts::downloadWhilePlay);
    EXPECT_TRUE(CLRConfig::RemoteAppConfigData->IsReviewMode);
}

TEST_F(ConfigWriterTest, BadValuesAreRefusedAndNothingIsWritten)
{
    struct Case {
        const char* what;
        std::function<void(ConfigOptions&)> change;
        const char* message;
    };
    // Each case spoils one value of a valid set, so the message can only come from that value. The
    // non-hex digest is 31 letters and a "g", which is the right length, so only the last
    // character is wrong. In the broken extra text the closing brace is the seventh character,
    // hence column 7.
    const Case cases[] = {
        {"op game id with a slash", [](ConfigOptions& o) { o.opGameId = "30/91"; }, "--opgameid"},
        {"op id leaving the folder", [](ConfigOptions& o) { o.opId = ".."; }, "--opid"},
        {"version with dot-dot", [](ConfigOptions& o) { o.version = "1..2"; }, "--version"},
        {"version not X.Y.Z", [](ConfigOptions& o) { o.version = "1.2"; }, "major.minor.patch"},
        {"code version leaving its folder", [](ConfigOptions& o) { o.csVersion = "../2"; }, "--cs-version"},
        {"code version with a leading zero", [](ConfigOptions& o) { o.csVersion = "07"; },
         "--cs-version \"07\" must be a whole number"},
        {"digest too short", [](ConfigOptions& o) { o.csMd5 = "7A"; }, "--cs-md5 \"7A\" must be 32 hex digits"},
        {"digest not hex", [](ConfigOptions& o) { o.csMd5 = std::string(31, 'a') + "g"; }, "32 hex digits"},
        {"extra not JSON", [](ConfigOptions& o) { o.extraJson = "{\"a\": }"; },
         "--extra is not valid JSON: parse error at line 1, column 7"},
        {"suffix with a slash", [](ConfigOptions& o) { o.suffix = "/../x"; }, "--suffix"},
        {"no line", [](ConfigOptions& o) { o.lines.clear(); }, "one or two download lines"},
        {"three lines",
         [](ConfigOptions& o) {
             // The launcher state checked above has two addresses, so a third line would have no
             // place.
             o.lines = {"a", "b", "c"};
         },
         "one or two download lines"},
        {"line with a query", [](ConfigOptions& o) { o.lines = {"cdn.example/x?v=1"}; }, "without blanks or a query"},
        {"extra not an object", [](ConfigOptions& o) { o.extraJson = "[1]"; }, "--extra must be a JSON object"},
        {"unknown field",
         [](ConfigOptions& o) {
             // The key is misspelt on purpose: it must be refused and not written as a field the
             // launcher does not know.
             o.fields = {{"CSVersoin", "1"}};
         },
         "not a text key"},
    };
    for (const Case& each : cases) {
        // A new valid set for each case keeps one case's change from reaching the next.
        ConfigOptions options = Options();
        each.change(options);
        const Result result = WriteConfigDocument(options);
        EXPECT_NE(result.error.find(each.message), std::string::npos) << each.what << ": " << result.error;
        // Even the root folder must be absent, which shows that the values are checked before any
        // folder is made. As the cases share the root, a leftover would fail the later ones as
        // well.
        EXPECT_FALSE(fs::exists(Root() / "www")) << each.what;
    }
}

}  // namespace
