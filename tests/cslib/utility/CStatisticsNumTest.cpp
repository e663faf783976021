/*
 * Checks a counter that maps keys to int counts, and its export to a text file. The counting tests
 * cover the refusals: an amount that is not positive, an unknown key in a subtraction, a result
 * outside the int range and a new key beyond the limit. The export tests install their own
 * CDebugOut as the default, because SaveToFile logs through it.
 */
#include "cslib/utility/CStatisticsNum.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "cslib/utility/CDebugOut.h"
#include "support/LogTestDirectory.h"

using CSLib::Utility::CDebugOut;
using CSLib::Utility::CStatisticsNum;
using CSLib::Utility::Value;
using LogTest::LogTestDirectory;
using Counter = CStatisticsNum<std::string>;

TEST(CStatisticsNumTest, LimitOfDistinctKeys)
{
    Counter counter;
    counter.SetLimit(2);
    EXPECT_TRUE(counter.AddNum("a"));
    EXPECT_TRUE(counter.AddNum("b", 4));
    EXPECT_FALSE(counter.AddNum("c"));
    EXPECT_EQ(counter.Objects().count("c"), 0u);
    // The limit counts distinct keys, so a key already present can still grow when it is reached.
    EXPECT_TRUE(counter.AddNum("a"));
    EXPECT_EQ(counter.GetNum("a"), 2);
    // A limit of 0 means no limit.
    counter.SetLimit(0);
    EXPECT_TRUE(counter.AddNum("c"));
}

TEST(CStatisticsNumTest, AddAndSubResults)
{
    struct Case {
        const char* what;
        bool (*step)(Counter&);
        bool result;
        std::int32_t count;  // of "k" afterwards, which starts at 1
    };
    // The last two rows hit the int range. Adding INT_MAX to 1 would pass the maximum, so the
    // count stays 1. Subtracting INT_MAX from 1 gives -2147483646, two above the minimum; taking 3
    // more is refused and that value stays.
    const Case cases[] = {
        {"add 0", [](Counter& c) { return c.AddNum("k", 0); }, false, 1},
        {"add -2", [](Counter& c) { return c.AddNum("k", -2); }, false, 1},
        {"add 3", [](Counter& c) { return c.AddNum("k", 3); }, true, 4},
        {"sub -1", [](Counter& c) { return c.SubNum("k", -1); }, false, 1},
        {"sub 0", [](Counter& c) { return c.SubNum("k", 0); }, false, 1},
        {"sub absent", [](Counter& c) { return c.SubNum("x"); }, false, 1},
        {"sub 1", [](Counter& c) { return c.SubNum("k"); }, true, 0},
        {"sub 5", [](Counter& c) { return c.SubNum("k", 5); }, true, -4},
        {"add past max", [](Counter& c) { return c.AddNum("k", INT_MAX); }, false, 1},
        {"sub past min", [](Counter& c) { return c.SubNum("k", INT_MAX) && c.SubNum("k", 3); }, false, 1 - INT_MAX},
    };
    for (const Case& c : cases) {
        Counter counter;
        counter.AddNum("k");
        EXPECT_EQ(c.step(counter), c.result) << c.what;
        EXPECT_EQ(counter.GetNum("k"), c.count) << c.what;
        // Asking for an absent key gives 0 and must not insert it, which the next check confirms.
        EXPECT_EQ(counter.GetNum("x"), 0) << c.what;
        EXPECT_EQ(counter.Objects().count("x"), 0u) << c.what;
    }
}

TEST(CStatisticsNumTest, ClearEmptyAndTotal)
{
    Counter counter;
    counter.AddNum("once");
    counter.SubNum("once");
    counter.SubNum("once");  // -1 stays
    counter.AddNum("zero1");
    counter.SubNum("zero1");
    counter.AddNum("zero2", 2);
    counter.SubNum("zero2", 2);
    counter.AddNum("three", 3);
    counter.AddNum("five", 5);
    // The sum of -1, 0, 0, 3 and 5: a negative count lowers the total, and ClearEmpty below drops
    // only the two zeros.
    EXPECT_EQ(counter.TotalNum(), 7);
    counter.ClearEmpty();
    EXPECT_EQ(counter.Objects().size(), 3u);
    EXPECT_EQ(counter.GetNum("once"), -1);
    EXPECT_EQ(counter.Objects().count("zero1") + counter.Objects().count("zero2"), 0u);

    Counter big;
    big.AddNum("a", INT_MAX);
    big.AddNum("b", INT_MAX);
    // The true sum is twice INT_MAX, so the total stops at the largest int instead of wrapping.
    EXPECT_EQ(big.TotalNum(), INT_MAX);
}

TEST(CStatisticsNumTest, SharedInstanceAndOwnInstances)
{
    CStatisticsNum<int>& shared = CStatisticsNum<int>::Instance();
    EXPECT_EQ(&shared, &CStatisticsNum<int>::Instance());
    CStatisticsNum<int> own;
    own.AddNum(7);
    EXPECT_EQ(shared.GetNum(7), 0);
}

TEST(CStatisticsNumTest, SaveToFileWritesGb2312SortedByCountAndLogsEachLine)
{
    LogTestDirectory dir;
    auto out = std::make_shared<CDebugOut>("S");
    std::vector<std::string> logged;
    out->SetDisplayLog([&](bool, CDebugOut::LEVEL, const std::string&, const Value& text, const std::vector<Value>&) {
        logged.push_back(text.ToString());
    });
    CDebugOut::SetDefault(out);

    Counter counter;
    counter.AddNum("a", 3);
    counter.AddNum("b", 1);
    counter.AddNum("统计", 2);
    const auto path = dir.Root() / "stat.txt";
    counter.SaveToFile(path.string());
    // Lines run from the smallest count to the largest. The file holds the GB2312 bytes CD B3 BC
    // C6 for 统计, while the log gets the same text in UTF-8, between a start and an end line.
    EXPECT_EQ(LogTestDirectory::ReadFile(path), "b : 1\n\xCD\xB3\xBC\xC6 : 2\na : 3\n");
    EXPECT_EQ(logged, (std::vector<std::string>{"SaveToFile 开始", "b : 1", "统计 : 2", "a : 3", "SaveToFile 结束"}));

    CStatisticsNum<std::optional<std::string>> absent;
    absent.AddNum(std::nullopt, 4);
    absent.SaveToFile(path.string());
    EXPECT_EQ(LogTestDirectory::ReadFile(path), " : 4\n");
}

TEST(CStatisticsNumTest, SaveToFileFailuresReachTheCaller)
{
    LogTestDirectory dir;
    auto out = std::make_shared<CDebugOut>("S");
    out->SetWriteFile(false);
    CDebugOut::SetDefault(out);

    Counter counter;
    counter.AddNum("ok");
    EXPECT_THROW(counter.SaveToFile((dir.Root() / "missing" / "stat.txt").string()), std::system_error);

    // Its count of 2 sorts it after ok, so one line is already written when the conversion fails.
    counter.AddNum("\xF0\x9F\x98\x80", 2);  // no GB2312 form
    const auto path = dir.Root() / "stat.txt";
    EXPECT_THROW(counter.SaveToFile(path.string()), std::runtime_error);
    EXPECT_EQ(LogTestDirectory::ReadFile(path), "ok : 1\n");  // the lines before the failure stay
}
