/*
 * Checks requests that read local data: files through file: URLs and zip entries through jar:file:
 * URLs. Each test writes its input into the fixture's temporary folder, sends one or more
 * requests, waits until they are done and then compares error, response code and body. Local reads
 * are expected to look like network ones, with 200 for a file that was read and 404 for one that
 * is missing. They also keep the same timing: a request is not yet done when Send returns.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <zip.h>

#include "engine/net/WebRequest.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WebRequestFixture.h"

using Engine::WebRequest;
using TestSupport::PatternBody;
using TestSupport::RecordingHandler;

namespace {

class WebRequestLocalTest : public TestSupport::WebRequestFixture {
protected:
    void WriteFile(const std::string& name, const std::string& content)
    {
        std::ofstream(folder.Path() / name, std::ios::binary) << content;
    }

    void WritePackage(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries)
    {
        std::string path = (folder.Path() / name).string();
        int error = 0;
        // ZIP_TRUNCATE drops whatever an existing archive holds, so a second call with the same
        // name replaces the package instead of adding entries to it. ReplacedPackageIsReadAfresh
        // depends on that.
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(archive, nullptr);
        for (const auto& [entry, content] : entries) {
            // The final 0 tells libzip not to free the buffer, because the string in entries still
            // owns it.
            zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
            ASSERT_GE(zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE), 0);
        }
        // The buffers must live until zip_close has written them.
        ASSERT_EQ(zip_close(archive), 0);
    }

    // The path goes into the URL as it is, without percent-encoding. A test that wants an escaped
    // name has to build its URL by hand.
    std::string FileUrl(const std::string& name) const { return "file://" + (folder.Path() / name).string(); }

    TestSupport::TemporaryDirectory folder{"web-local"};
};

TEST_F(WebRequestLocalTest, FileUrlReadsTheFileThroughTheHandlerSteps)
{
    const std::string content = PatternBody(10000);
    WriteFile("data.bin", content);
    // Pieces are limited to 4096 bytes, so 10000 bytes need at least three data calls. The
    // expected steps still show "data" once, so that entry stands for the whole run of calls.
    auto handler = std::make_shared<RecordingHandler>(4096);
    WebRequest request(FileUrl("data.bin"), 0, handler);
    request.Send();
    EXPECT_FALSE(request.IsDone());
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_EQ(request.Error(), "");
    EXPECT_EQ(request.ResponseCode(), 200);
    EXPECT_TRUE(handler->body == content);
    EXPECT_EQ(handler->steps, (std::vector<std::string>{"length 10000", "data", "complete"}));
    EXPECT_TRUE(handler->allInWebStage);
}

TEST_F(WebRequestLocalTest, FileUrlDecodesEscapesAndReportsMissingFiles)
{
    WriteFile("with space.txt", "spaced");
    // An empty file is a success with an empty body. Text is then the same as for a missing file,
    // and only the error and the response code tell the two apart.
    WriteFile("empty.txt", "");
    struct Case {
        std::string url;
        std::string text;
        bool ok;
    };
    // The first two cases reach the same file, once with the space escaped and once with a raw
    // space behind the host name localhost.
    const Case cases[] = {
        {"file://" + (folder.Path() / "with%20space.txt").string(), "spaced", true},
        {"file://localhost" + (folder.Path() / "with space.txt").string(), "spaced", true},
        {FileUrl("empty.txt"), "", true},
        {FileUrl("missing.txt"), "", false},
        {"file://" + folder.Path().string(), "", false},  // a folder is not a file
    };
    for (const Case& item : cases) {
        WebRequest request(item.url);
        request.Send();
        ASSERT_TRUE(RunUntilDone(request));
        EXPECT_EQ(request.Error().empty(), item.ok) << item.url << ": " << request.Error();
        EXPECT_EQ(request.ResponseCode(), item.ok ? 200 : 404) << item.url;
        EXPECT_EQ(request.Text(), item.text) << item.url;
    }
}

TEST_F(WebRequestLocalTest, PackageUrlReadsEntriesOfTheZip)
{
    const std::string big = PatternBody(300000);
    WritePackage("app.pkg", {{"assets/AppConfig.txt", "{\"CSVersion\":\"1.0\"}"}, {"assets/Kodex/big.dat", big}});
    // The entry path starts with a slash here while the names in the zip do not, so
    // "!/assets/AppConfig.txt" has to find "assets/AppConfig.txt". The error checked below names
    // the entry without the slash too.
    const std::string root = "jar:file://" + (folder.Path() / "app.pkg").string() + "!/assets/";

    WebRequest config(root + "AppConfig.txt");
    WebRequest large(root + "Kodex/big.dat");
    WebRequest missingEntry(root + "KodexManifest.txt");
    WebRequest missingPackage("jar:file://" + (folder.Path() / "none.pkg").string() + "!/assets/a.txt");
    // All four are sent before the first wait, so they overlap, and three of them read from the
    // same package.
    for (WebRequest* request : {&config, &large, &missingEntry, &missingPackage}) {
        request->Send();
        EXPECT_FALSE(request->IsDone());
    }
    ASSERT_TRUE(RunUntil(
        [&] { return config.IsDone() && large.IsDone() && missingEntry.IsDone() && missingPackage.IsDone(); }));

    EXPECT_EQ(config.Error(), "");
    EXPECT_EQ(config.Text(), "{\"CSVersion\":\"1.0\"}");
    EXPECT_EQ(large.Error(), "");
    EXPECT_TRUE(large.Text() == big);
    EXPECT_EQ(missingEntry.ResponseCode(), 404);
    EXPECT_TRUE(missingEntry.Error().starts_with("No entry assets/KodexManifest.txt")) << missingEntry.Error();
    EXPECT_EQ(missingPackage.ResponseCode(), 404);
    EXPECT_TRUE(missingPackage.Error().starts_with("Cannot open package")) << missingPackage.Error();
}

TEST_F(WebRequestLocalTest, ReplacedPackageIsReadAfresh)
{
    // This URL has no slash after the "!", which must name the same entry as the form with a
    // slash.
    const std::string url = "jar:file://" + (folder.Path() / "app.pkg").string() + "!assets/v.txt";
    WritePackage("app.pkg", {{"assets/v.txt", "one"}});
    WebRequest first(url);
    first.Send();
    ASSERT_TRUE(RunUntilDone(first));
    EXPECT_EQ(first.Text(), "one");

    // The path stays the same while content and length change, from 3 to 14 bytes. A reader that
    // kept the first archive or its directory would give the old text or fail.
    WritePackage("app.pkg", {{"assets/v.txt", "second version"}});
    WebRequest second(url);
    second.Send();
    ASSERT_TRUE(RunUntilDone(second));
    EXPECT_EQ(second.Error(), "");
    EXPECT_EQ(second.Text(), "second version");
}

TEST_F(WebRequestLocalTest, NotAZipPackageIsAnError)
{
    WriteFile("broken.pkg", "this is not a zip archive");
    WebRequest request("jar:file://" + (folder.Path() / "broken.pkg").string() + "!/assets/a.txt");
    request.Send();
    ASSERT_TRUE(RunUntilDone(request));
    EXPECT_TRUE(request.Error().starts_with("Cannot open package")) << request.Error();
}

}  // namespace
