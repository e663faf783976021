/*
 * Exercises a download handler that streams a response body into a side file, the target path plus
 * ".clrpart", and puts it under the target name only on Commit. Some tests drive it through a real
 * web request against a scripted local server; others call ReceiveData, ReceiveContentLength and
 * CompleteContent directly to control each step. Since writing runs behind the caller, file
 * contents are checked only after CloseStream, Digest or Commit. The fixture gives each test its
 * own directory and a captured log, which the failure tests search for error lines.
 */
#include "launcher/download/CLRDownloadHandlerFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "cslib/security/CMd5.h"
#include "engine/net/WebRequest.h"
#include "tests/launcher/support/LauncherTestState.h"
#include "tests/support/ScriptedServer.h"
#include "tests/support/WebRequestFixture.h"
#include "udlib/utility/CDebugOut.h"

namespace {

using TestSupport::Reply;

class CLRDownloadHandlerFileTest : public TestSupport::WebRequestFixture {
protected:
    void SetUp() override
    {
        WebRequestFixture::SetUp();
        std::random_device seed;
        // Process id plus a random number keeps test processes running at the same time out of
        // each other's directories.
        m_root = std::filesystem::temp_directory_path() /
                 ("clr-handler-" + std::to_string(::getpid()) + "-" + std::to_string(seed()));
        CSLib::Utility::CDebugOut::SetCurDirectory((m_root / "log").string());
        // The engine-side output installs itself as the core default when first made (the
        // launcher log makes it); made first here, the capture replaces it.
        Engine::Application::SetPersistentDataPath(m_root.string());
        (void)UDLib::Utility::CDebugOut::Default();
        CSLib::Utility::CDebugOut::SetDefault(log);
    }

    void TearDown() override
    {
        WebRequestFixture::TearDown();
        // Detaches the capture, so output after this test no longer lands in a log that belongs to
        // this fixture.
        CSLib::Utility::CDebugOut::SetDefault(nullptr);
        std::error_code ignored;
        // The error_code overload keeps a failed cleanup from throwing out of TearDown.
        std::filesystem::remove_all(m_root, ignored);
    }

    // An empty name gives the test directory itself, which is how tests create it before writing
    // files of their own.
    std::string Target(const std::string& name) const { return (m_root / name).string(); }

    static std::string ReadFile(const std::string& path)
    {
        // A file that cannot be opened reads as an empty string, so comparing with a non-empty
        // body also fails when the file is missing.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Sends the request with a handler for `target` and runs frames until it is done.
    std::shared_ptr<CLRDownloadHandlerFile> Fetch(const std::string& path, const std::string& target,
                                                  std::string& error)
    {
        auto handler = std::make_shared<CLRDownloadHandlerFile>(target, 1024);
        Engine::WebRequest request(server.Url(path), 30, handler);
        request.Send();
        // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
        // The request ends with this function while the returned handler lives on, so the caller
        // decides between Commit and Discard.
        EXPECT_TRUE(RunUntilDone(request));
        error = request.Error();
        return handler;
    }

    TestSupport::ScriptedServer server;
    std::shared_ptr<LauncherTest::CapturedLog> log = std::make_shared<LauncherTest::CapturedLog>();

private:
    std::filesystem::path m_root;
};

TEST_F(CLRDownloadHandlerFileTest, BodyStreamsIntoThePartFileAndCommitPutsItInPlace)
{
    const std::string body = TestSupport::PatternBody(10000);
    server.Map("/v1/a.dll", Reply(body));
    // The directories "Kodex/sub" are not made by the test; the handler has to create them.
    const std::string target = Target("Kodex/sub/a.dll");
    std::string error;
    auto handler = Fetch("/v1/a.dll", target, error);
    ASSERT_EQ(error, "");

    // The transfer's end hands the rest to the writer; closing waits for it.
    handler->CloseStream();
    EXPECT_TRUE(handler->IsWritten());
    EXPECT_FALSE(handler->IsOpen());
    EXPECT_EQ(handler->contentLength(), 10000);
    EXPECT_EQ(handler->Received(), 10000);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 1.0f);
    // Each call returns the bytes that arrived since the previous call, so the first gives all
    // 10000 and the second gives 0.
    EXPECT_EQ(handler->GetDeltaReceived(), 10000);
    EXPECT_EQ(handler->GetDeltaReceived(), 0);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_EQ(CSLib::Security::CMd5::EncodeFile(handler->PartPath()), CSLib::Security::CMd5::EncodeString(body));

    ASSERT_TRUE(handler->Commit());
    EXPECT_EQ(ReadFile(target), body);
    EXPECT_FALSE(std::filesystem::exists(handler->PartPath()));
    // After a commit, neither Dispose nor destruction may take the installed file away.
    handler->Dispose();
    handler.reset();
    EXPECT_TRUE(std::filesystem::exists(target));
}

TEST_F(CLRDownloadHandlerFileTest, DroppedConnectionLeavesTheInstalledFileAndNoNewOne)
{
    const std::string body = TestSupport::PatternBody(8000);
    server.Map("/v2/a.dll", Reply(body).DropAfter(3000));
    const std::string target = Target("a.dll");
    std::filesystem::create_directories(Target(""));
    std::ofstream(target, std::ios::binary) << "installed version";

    std::string error;
    auto handler = Fetch("/v2/a.dll", target, error);
    EXPECT_NE(error, "");
    // An upper bound, since bytes sent just before the drop need not all have reached the handler.
    // Even with all 3000 of 8000 bytes, progress would be only 0.375.
    EXPECT_LE(handler->Received(), 3000);
    EXPECT_LT(handler->GetProgress(), 1.0f);
    handler->Discard();
    EXPECT_FALSE(std::filesystem::exists(handler->PartPath()));
    EXPECT_EQ(ReadFile(target), "installed version");

    // Without an installed file, nothing appears under the target name either.
    const std::string fresh = Target("fresh.dll");
    handler = Fetch("/v2/a.dll", fresh, error);
    EXPECT_NE(error, "");
    // No Discard here: releasing the handler alone must remove the part file.
    handler.reset();
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_FALSE(std::filesystem::exists(fresh + ".clrpart"));
}

TEST_F(CLRDownloadHandlerFileTest, AnOldLongerPartFileIsNotKeptAsATail)
{
    const std::string target = Target("b.dll");
    std::filesystem::create_directories(Target(""));
    // Opening without truncation would leave the 10 new bytes followed by 4990 old 'x' bytes, and
    // Commit would install that mix.
    std::ofstream(target + ".clrpart", std::ios::binary) << std::string(5000, 'x');
    server.Map("/b.dll", Reply("short body"));
    std::string error;
    auto handler = Fetch("/b.dll", target, error);
    ASSERT_EQ(error, "");
    // Commit is called without CloseStream, so it must itself get the gathered bytes into the file
    // first.
    ASSERT_TRUE(handler->Commit());
    EXPECT_EQ(ReadFile(target), "short body");
}

TEST_F(CLRDownloadHandlerFileTest, ChunkedBodyWithoutLengthReportsWhatArrived)
{
    const std::string body = TestSupport::PatternBody(5000);
    // 5000 bytes go out as seven pieces of 700 and one of 100, with no total announced. The
    // handler then reports the received count as the length, while ChunkSize keeps the
    // constructor's 1024.
    server.Map("/chunked", Reply(body).Chunked(700));
    std::string error;
    auto handler = Fetch("/chunked", Target("c.bin"), error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(handler->contentLength(), 5000);
    EXPECT_FLOAT_EQ(handler->GetProgress(), 1.0f);
    EXPECT_EQ(handler->ChunkSize(), 1024u);
}

TEST_F(CLRDownloadHandlerFileTest, CountsAndProgressOfDirectSteps)
{
    CLRDownloadHandlerFile handler(Target("d/e.bin"), 1024);
    ASSERT_TRUE(handler.IsOpen());
    EXPECT_EQ(handler.contentLength(), 0);
    // Nothing received and no length known must give 0, not a division by zero or a finished
    // download.
    EXPECT_FLOAT_EQ(handler.GetProgress(), 0.0f);

    const std::uint8_t bytes[3] = {1, 2, 3};
    EXPECT_TRUE(handler.ReceiveData(bytes));
    EXPECT_EQ(handler.contentLength(), 3);
    EXPECT_FLOAT_EQ(handler.GetProgress(), 1.0f);  // no length announced

    // The reported length is never below what has arrived: 2 announced against 3 received stays 3.
    // With 12 announced, progress becomes 3 / 12 = 0.25.
    handler.ReceiveContentLength(2);  // fewer than already arrived
    EXPECT_EQ(handler.contentLength(), 3);
    EXPECT_FLOAT_EQ(handler.GetProgress(), 1.0f);
    handler.ReceiveContentLength(12);
    EXPECT_FLOAT_EQ(handler.GetProgress(), 0.25f);
    EXPECT_EQ(handler.GetDeltaReceived(), 3);
    EXPECT_TRUE(handler.ReceiveData(bytes));
    EXPECT_EQ(handler.GetDeltaReceived(), 3);
    EXPECT_EQ(handler.GetDeltaReceived(), 0);

    // Small chunks are gathered and written when the stream closes.

    EXPECT_FALSE(handler.ReceiveData({}));
    // The empty chunk above was refused although the stream is open, and it must not add to the
    // counts: two chunks of 3 bytes make the 6 checked below.
    handler.CompleteContent();
    handler.CloseStream();
    EXPECT_EQ(std::filesystem::file_size(handler.PartPath()), 6u);
    // A closed stream refuses data and leaves the count at 6. Repeated Dispose, and CloseStream
    // after it, must do no harm.
    EXPECT_FALSE(handler.ReceiveData(bytes));
    handler.Dispose();
    handler.Dispose();
    handler.CloseStream();
    EXPECT_EQ(handler.Received(), 6);
}

TEST_F(CLRDownloadHandlerFileTest, GatheredChunksAreWrittenWholeAndAFailedWriteIsNeverCommitted)
{
    const std::vector<std::uint8_t> chunk(1024, 0x5a);
    {
        CLRDownloadHandlerFile handler(Target("big.bin"), 1024);
        // Three buffers' worth of chunks plus 7 more, so the test covers writes of full buffers as
        // well as the partly filled one left for closing.
        const std::size_t chunks = CLRDownloadHandlerFile::WRITE_BUFFER_SIZE / chunk.size() * 3 + 7;
        // Every chunk differs from the others, so a piece written twice, lost or out of order shows.
        std::string expected;
        for (std::size_t i = 0; i < chunks; ++i) {
            std::vector<std::uint8_t> numbered(chunk.size());
            for (std::size_t b = 0; b < numbered.size(); ++b) {
                // The i / 251 term shifts the pattern where i * 131 alone would repeat modulo 256:
                // chunk 0 starts with 0, chunk 1 with 131, chunk 256 with 1.
                numbered[b] = static_cast<std::uint8_t>((i * 131 + b * 7 + i / 251) % 256);
            }
            expected.append(numbered.begin(), numbered.end());
            ASSERT_TRUE(handler.ReceiveData(numbered));
        }
        const std::string digest = handler.Digest();  // closes the stream: everything is written
        EXPECT_EQ(digest, CSLib::Security::CMd5::EncodeString(expected));
        ASSERT_TRUE(handler.Commit());
        std::ifstream written(Target("big.bin"), std::ios::binary);
        // Comparing inside EXPECT_TRUE keeps the large binary contents out of the failure message.
        EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(written), {}) == expected);
    }
    // A disk that takes nothing: the pieces' writes fail, later chunks are refused, no commit.
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    std::filesystem::create_directories(std::filesystem::path(Target("full.bin")).parent_path());
    // The link lets the part file open normally, while writes through it fail as on a full disk.
    std::filesystem::create_symlink("/dev/full", Target("full.bin.clrpart"));
    CLRDownloadHandlerFile handler(Target("full.bin"), 1024);
    ASSERT_TRUE(handler.IsOpen());
    for (std::size_t i = 0; i < CLRDownloadHandlerFile::WRITE_BUFFER_SIZE / chunk.size() + 1; ++i) {
        // The result is ignored because the write fails on another thread, so which chunk is first
        // refused depends on timing. Digest below waits for the writes and returns an empty string
        // for the failure.
        handler.ReceiveData(chunk);
    }
    EXPECT_EQ(handler.Digest(), "");
    // The writer thread leaves the error line to the owner, on the main thread.
    EXPECT_TRUE(std::any_of(log->errors.begin(), log->errors.end(), [](const std::string& line) {
        return line.find("full.bin.clrpart") != std::string::npos;
    }));
    EXPECT_FALSE(handler.ReceiveData(chunk));
    EXPECT_FALSE(handler.Commit());
    EXPECT_FALSE(std::filesystem::exists(Target("full.bin")));
}

// Files written side by side on the writer's lanes each get their own bytes, in order.
TEST_F(CLRDownloadHandlerFileTest, InterleavedDownloadsKeepTheirBytesInOrder)
{
    std::vector<std::unique_ptr<CLRDownloadHandlerFile>> handlers;
    std::vector<std::string> bodies(4);
    for (std::size_t file = 0; file < bodies.size(); ++file) {
        // All four handlers are open before the first data arrives, so their writes can overlap.
        handlers.push_back(std::make_unique<CLRDownloadHandlerFile>(Target("lane/" + std::to_string(file)), 1024));
    }
    for (std::size_t round = 0; round < 900; ++round) {
        for (std::size_t file = 0; file < bodies.size(); ++file) {
            std::vector<std::uint8_t> chunk(1024);
            for (std::size_t i = 0; i < chunk.size(); ++i) {
                // The first byte depends on file and round: file 1 in round 0 starts with 37, file
                // 0 in round 1 with 11. A chunk written to the wrong file or out of order
                // therefore changes the digest.
                chunk[i] = static_cast<std::uint8_t>(file * 37 + round * 11 + i);
            }
            bodies[file].append(chunk.begin(), chunk.end());
            ASSERT_TRUE(handlers[file]->ReceiveData(chunk));
        }
    }
    for (std::size_t file = 0; file < bodies.size(); ++file) {
        handlers[file]->CompleteContent();
        EXPECT_EQ(handlers[file]->Digest(), CSLib::Security::CMd5::EncodeString(bodies[file])) << file;
        ASSERT_TRUE(handlers[file]->Commit());
        std::ifstream in(Target("lane/" + std::to_string(file)), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bodies[file]) << file;
    }
}

TEST_F(CLRDownloadHandlerFileTest, AnUnopenablePartFileRefusesDataAndCannotCommit)
{
    // A directory under the part file's name makes opening fail. The constructor does not throw;
    // IsOpen reports the failure.
    std::filesystem::create_directories(Target("f.bin.clrpart"));
    CLRDownloadHandlerFile handler(Target("f.bin"), 1024);
    EXPECT_FALSE(handler.IsOpen());
    const std::uint8_t bytes[1] = {7};
    EXPECT_FALSE(handler.ReceiveData(bytes));
    EXPECT_FALSE(handler.Commit());
    EXPECT_FALSE(std::filesystem::exists(Target("f.bin")));
    // The handler must not remove something at the part path that it never opened.
    EXPECT_TRUE(std::filesystem::is_directory(Target("f.bin.clrpart")));
    EXPECT_GE(log->errors.size(), 2u);
}

}  // namespace
