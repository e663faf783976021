/*
 * Drives a download handler by hand, with announced length, chunks and completion in the order of
 * a transfer, and checks what it then reports. Progress, reserved memory, the size limit and the
 * text form are covered. No handler outlives its test or loop pass, so cases do not affect each
 * other.
 */
#include "engine/net/MemoryDownloadHandler.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

// Borrows the string's bytes without copying. A temporary argument lives until the end of the full
// expression, long enough for the call that takes the span.
std::span<const std::uint8_t> Span(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(MemoryDownloadHandlerTest, ProgressFollowsTheAnnouncedLengthAndEndsAtOne)
{
    Engine::MemoryDownloadHandler handler;
    EXPECT_FLOAT_EQ(handler.GetProgress(), 0.0f);
    handler.ReceiveContentLength(8);
    EXPECT_TRUE(handler.ReceiveData(Span("abcd")));
    // 4 of 8 bytes.
    EXPECT_FLOAT_EQ(handler.GetProgress(), 0.5f);
    EXPECT_TRUE(handler.ReceiveData(Span("efghij")));  // more than announced
    // 10 of 8 bytes would be 1.25, so progress is capped at 1, while the body keeps all ten bytes.
    EXPECT_FLOAT_EQ(handler.GetProgress(), 1.0f);
    handler.CompleteContent();
    EXPECT_TRUE(handler.IsComplete());
    EXPECT_EQ(handler.Text(), "abcdefghij");
}

TEST(MemoryDownloadHandlerTest, UnknownLengthAndAHugeAnnouncedLength)
{
    Engine::MemoryDownloadHandler chunked;
    chunked.ReceiveData(Span("xyz"));
    // Without an announced length there is nothing to divide by, so progress stays at 0.
    EXPECT_FLOAT_EQ(chunked.GetProgress(), 0.0f);
    EXPECT_FALSE(chunked.ContentLength().has_value());

    // A length claimed by the other side reserves at most a bounded amount.
    Engine::MemoryDownloadHandler claimed;
    claimed.ReceiveContentLength(1ull << 40);
    EXPECT_EQ(claimed.ContentLength(), 1ull << 40);
    EXPECT_LT(claimed.Bytes().capacity(), 1ull << 30);
}

TEST(MemoryDownloadHandlerTest, ALimitRefusesTheBodyAsItPassesIt)
{
    struct Case {
        const char* name;
        std::optional<std::uint64_t> announced;
        std::vector<std::string> chunks;
        std::size_t accepted;  // chunks taken before the refusal (all of them: none refused)
    };
    const Case cases[] = {
        {"exactly the limit", std::nullopt, {"abcd", "ef"}, 2},
        {"one byte over in the second chunk", std::nullopt, {"abcd", "efg"}, 1},
        {"one chunk over", std::nullopt, {"abcdefg"}, 0},
        {"announced over, refused at once", 7, {"a"}, 0},
        {"announced within", 6, {"abc", "def"}, 2},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        Engine::MemoryDownloadHandler handler(6);
        if (item.announced) {
            handler.ReceiveContentLength(*item.announced);
        }
        std::size_t accepted = 0;
        for (const std::string& chunk : item.chunks) {
            // A chunk is taken whole or not at all: after "abcd", the chunk "efg" would make 7
            // bytes against a limit of 6, so the count stays at 1.
            if (!handler.ReceiveData(Span(chunk))) {
                break;
            }
            ++accepted;
        }
        EXPECT_EQ(accepted, item.accepted);
        EXPECT_EQ(handler.LimitExceeded(), item.accepted < item.chunks.size());
        EXPECT_LE(handler.Bytes().size(), 6u);
    }
}

TEST(MemoryDownloadHandlerTest, TextDropsOnlyALeadingByteOrderMark)
{
    struct Case {
        std::string body;
        std::string text;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF{}", "{}"},
        {"{}\xEF\xBB\xBF", "{}\xEF\xBB\xBF"},
        {"\xEF\xBB", "\xEF\xBB"},
        {"", ""},
    };
    for (const Case& item : cases) {
        Engine::MemoryDownloadHandler handler;
        if (!item.body.empty()) {
            handler.ReceiveData(Span(item.body));
        }
        EXPECT_EQ(handler.Text(), item.text);
        // The mark is dropped from the text only: the first row keeps 5 bytes and gives 2
        // characters.
        EXPECT_EQ(handler.Bytes().size(), item.body.size());
    }
}

}  // namespace
