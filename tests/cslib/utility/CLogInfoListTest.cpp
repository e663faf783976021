/*
 * Tests the process-wide log list: how it empties itself at its limit, what a record holds, how
 * the callback follows writes, which save file comes next and what saving does. The tests share
 * one list, so the fixture clears it before and after each test and resets the limit and callback.
 * Records enter through WriteLine and are read back through LogItems. Saved files are parsed as a
 * record stream and followed from the root object to the item array, so the checks reach the
 * stored content and not just the file's existence.
 */
#include "cslib/utility/CLogInfoList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cslib/utility/CPathHelper.h"
#include "cslib/utility/DateTime.h"
#include "support/LogTestDirectory.h"
#include "support/NrbfReader.h"

using CSLib::Utility::CLogInfoItem;
using CSLib::Utility::CLogInfoList;
using CSLib::Utility::DateTime;
using CSLib::Utility::ELogType;
using LogTest::LogTestDirectory;

namespace {

// The shared list, emptied, with its limit and callback put back afterwards.
class CLogInfoListTest : public ::testing::Test {
protected:
    // Members are initialised in declaration order, so list is bound before m_previousMax reads
    // the limit through it. Declaring them the other way round would read through an unbound
    // reference.
    CLogInfoListTest() : list(CLogInfoList::Instance()), m_previousMax(list.MaxLogCount()) { list.Clear(); }
    ~CLogInfoListTest() override
    {
        list.Clear();
        list.SetMaxLogCount(m_previousMax);
        // A test's callback captures locals of the test body by reference. Those are gone when
        // this destructor runs, so the callback must not stay in the shared list for a later test.
        list.SetNullCallback();
    }

    CLogInfoList& list;

private:
    int m_previousMax;
};

// Copies the text char by char into unsigned bytes, the form NrbfStream::Read takes here.
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path)
{
    const std::string text = LogTestDirectory::ReadFile(path);
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace

TEST_F(CLogInfoListTest, ClearsWhenItHoldsMoreThanMaxLogCount)
{
    struct Case {
        int max;
        int writes;
        int expected;
    };
    // The limit is compared before the new record is added, and only a count above it clears. With
    // a limit of 50, the 51st write finds 50 records and makes 51; the 52nd finds 51, clears and
    // leaves 1. With a limit of 0, the first write stays and the second replaces it.
    const Case cases[] = {{50, 51, 51}, {50, 52, 1}, {50, 53, 2}, {2, 3, 3}, {2, 4, 1}, {0, 1, 1}, {0, 2, 1}};
    for (const Case& c : cases) {
        list.Clear();
        list.SetMaxLogCount(c.max);
        for (int i = 0; i < c.writes; ++i) {
            list.WriteLine("line " + std::to_string(i));
        }
        EXPECT_EQ(list.Count(), c.expected) << c.max << " / " << c.writes;
        // The newest record has to survive a clear, which shows that the list is emptied before
        // the new line is added, not after.
        EXPECT_EQ(list.LogItems().ObjectList().back().Message(), "line " + std::to_string(c.writes - 1));
    }
}

TEST_F(CLogInfoListTest, ThreeFormsOfRecords)
{
    list.WriteLine("plain");
    list.WriteLine("careful", ELogType::E_LOG_TYPE_WARNING);
    // The exception form takes its message from what() and sets the error type by itself. The
    // extra text then has to end with a line break, whatever comes before it.
    list.WriteLine(std::runtime_error("it broke"));
    ASSERT_EQ(list.Count(), 3);
    const auto& items = list.LogItems().ObjectList();
    EXPECT_EQ(items[0].Message(), "plain");
    EXPECT_EQ(items[0].LogType(), ELogType::E_LOG_TYPE_MESSAGE);
    EXPECT_EQ(items[0].ExtMessage(), "");
    EXPECT_EQ(items[1].LogType(), ELogType::E_LOG_TYPE_WARNING);
    EXPECT_EQ(items[2].Message(), "it broke");
    EXPECT_EQ(items[2].LogType(), ELogType::E_LOG_TYPE_ERROR);
    const std::string& stack = items[2].ExtMessage();
    ASSERT_GE(stack.size(), 2u);
    EXPECT_EQ(stack.substr(stack.size() - 2), "\r\n");
    for (const CLogInfoItem& item : items) {
        // The stamp is kept as text, so parsing it with the exact pattern checks its shape without
        // depending on the time of the run.
        EXPECT_TRUE(DateTime::ParseExact(item.TimeStame(), "yyyy-MM-dd HH:mm:ss").has_value()) << item.TimeStame();
    }
}

TEST_F(CLogInfoListTest, CallbackSeesEveryRecordUntilRemoved)
{
    std::vector<std::string> seen;
    list.SetLogInfoCallbackFunc([&](const CLogInfoItem& item) { seen.push_back(item.Message()); });
    list.WriteLine("a");
    // Records made from exceptions reach the callback as well as plain lines.
    list.WriteLine(std::logic_error("b"));
    list.SetNullCallback();
    list.WriteLine("c");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST_F(CLogInfoListTest, SaveFilesRotateThroughFiveNames)
{
    LogTestDirectory dir;
    const std::string folder = dir.Root().string() + "/";
    auto name = [&](int index) { return folder + "Log_" + std::to_string(index) + ".xml"; };
    std::ofstream(folder + "Log_backup.xml") << "keep";

    EXPECT_EQ(list.NextSaveFile(folder), name(0));
    // Names 0 and 1 are taken, so the first free one is 2. Once 0 is removed it is chosen again:
    // the lowest free index wins, and there is no counter that moves on.
    std::ofstream(name(0)) << "x";
    std::ofstream(name(1)) << "x";
    EXPECT_EQ(list.NextSaveFile(folder), name(2));
    std::filesystem::remove(name(0));
    EXPECT_EQ(list.NextSaveFile(folder), name(0));

    // All five exist: the one written longest ago is next, never another file of the folder.
    const auto now = std::filesystem::file_time_type::clock::now();
    const int ages[] = {5, 3, 9, 1, 7};  // minutes ago
    for (int i = 0; i < 5; ++i) {
        std::ofstream(name(i)) << "x";
        std::filesystem::last_write_time(name(i), now - std::chrono::minutes(ages[i]));
    }
    // The backup is far older than the five log files, so a search over the whole folder by age
    // would pick it. The expected answer is index 2, written 9 minutes ago.
    std::filesystem::last_write_time(folder + "Log_backup.xml", now - std::chrono::hours(100));
    EXPECT_EQ(list.NextSaveFile(folder), name(2));
}

TEST_F(CLogInfoListTest, SerizlizeWritesTheRecordsOrRecordsTheFailure)
{
    LogTestDirectory dir;
    list.WriteLine("one");
    list.WriteLine("two", ELogType::E_LOG_TYPE_WARNING);
    // A successful save adds no record of its own, so the count stays at the two lines written
    // above.
    list.Serizlize((dir.Root() / "records.xml").string());
    EXPECT_EQ(list.Count(), 2);
    const NrbfTest::NrbfStream stream = NrbfTest::NrbfStream::Read(ReadBytes(dir.Root() / "records.xml"));
    const auto& root = stream.Object(stream.rootId);
    const auto& items = stream.ArrayOf(stream.ObjectOf(root.Member("m_ObjectList")).Member("_items"));
    ASSERT_EQ(items.elements.size(), 2u);
    EXPECT_EQ(stream.StringOf(stream.ObjectOf(items.elements[1]).Member("m_Message")), "two");

    // The folder "missing" does not exist, so the save fails. The call returns normally and
    // appends one error record that names the path, making three.
    list.Serizlize((dir.Root() / "missing" / "records.xml").string());
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.LogItems().ObjectList().back().LogType(), ELogType::E_LOG_TYPE_ERROR);
    EXPECT_NE(list.LogItems().ObjectList().back().Message().find("missing"), std::string::npos);
}

TEST_F(CLogInfoListTest, SerizlizeIntoTheApplicationDirectory)
{
    const std::string folder = CSLib::Utility::CPathHelper::GetCurrentApplicationPath();
    // Asked before saving, because the save itself changes which files exist and which is oldest.
    // The same choice is expected inside Serizlize without arguments.
    const std::string target = list.NextSaveFile(folder);
    const bool existed = std::filesystem::exists(target);
    const auto before = existed ? std::filesystem::last_write_time(target) : std::filesystem::file_time_type();
    list.WriteLine("saved");
    list.Serizlize();
    EXPECT_EQ(list.Count(), 1);  // no failure record
    ASSERT_TRUE(std::filesystem::exists(target));
    const NrbfTest::NrbfStream stream = NrbfTest::NrbfStream::Read(ReadBytes(target));
    const auto& root = stream.Object(stream.rootId);
    const auto& items = stream.ArrayOf(stream.ObjectOf(root.Member("m_ObjectList")).Member("_items"));
    ASSERT_EQ(items.elements.size(), 1u);
    EXPECT_EQ(stream.StringOf(stream.ObjectOf(items.elements[0]).Member("m_Message")), "saved");
    // A file created by this test is removed again. One that was there before stays, with its new
    // content, and its write time may equal the old one if the clock is coarse.
    if (!existed) {
        std::filesystem::remove(target);
    } else {
        EXPECT_GE(std::filesystem::last_write_time(target), before);
    }
}
