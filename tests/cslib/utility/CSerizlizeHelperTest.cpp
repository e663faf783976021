/*
 * Tests the serializer that writes objects to a file as a .NET binary record stream. A value's
 * contract names its class and lists its members, the serializer turns that into records, and a
 * reader parses the file so that tests can follow the references from the root object. The checks
 * cover the exact record layout for a list of log items, string length prefixes, a type defined by
 * the tests and failing saves. Failures are reported in the shared log list, so the tests that
 * provoke them clear it first and afterwards.
 */
#include "cslib/utility/CSerizlizeHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "cslib/utility/CLogInfoItem.h"
#include "cslib/utility/CLogInfoList.h"
#include "support/LogTestDirectory.h"
#include "support/NrbfReader.h"

using CSLib::Utility::CCollectionContainerListType;
using CSLib::Utility::CLogInfoItem;
using CSLib::Utility::CLogInfoList;
using CSLib::Utility::CNrbfContract;
using CSLib::Utility::CNrbfObject;
using CSLib::Utility::CSerizlizeHelper;
using CSLib::Utility::ELogType;
using LogTest::LogTestDirectory;
using NrbfTest::NrbfStream;

namespace {

// A type of the tests that becomes serializable by declaring its members once.
struct Point {
    int x = 0;
    std::string label;
};

const std::string Library = "CSLib, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
const std::string ItemClass = "CSLib.Utility.CLogInfoItem";

// Sets the time stamp explicitly, so the strings in the stream can be compared exactly.
CLogInfoItem Item(const std::string& stamp, const std::string& message, const std::string& ext, ELogType type)
{
    CLogInfoItem item;
    item.SetTimeStame(stamp);
    item.SetMessage(message);
    item.SetExtMessage(ext);
    item.SetLogType(type);
    return item;
}

// Serializes `value` into a fresh file and reads the record stream back.
template <typename T>
NrbfStream SaveAndRead(const LogTestDirectory& dir, const T& value)
{
    const auto path = dir.Root() / "object.bin";
    // An expectation, not an assertion, because ASSERT can't be used in a function that returns a
    // value. The file name is the same for each call, so a later save in one directory replaces
    // the earlier file.
    EXPECT_TRUE(CSerizlizeHelper::Instance().Serizlize(path.string(), value));
    const std::string text = LogTestDirectory::ReadFile(path);
    return NrbfStream::Read(std::vector<std::uint8_t>(text.begin(), text.end()));
}

}  // namespace

// The specialization stands outside the unnamed namespace, since it belongs to CSLib::Utility, and
// before the tests, since it has to be declared before a use would instantiate the primary
// template.
template <>
struct CSLib::Utility::CNrbfContract<Point> {
    static std::string ClassName() { return "CSLib.Utility.Point"; }
    static CNrbfObject Describe(const Point& point)
    {
        // The names given here are those written to the stream and need not match the C++ fields.
        // The order of the calls is the order of the members.
        return CNrbfObject(ClassName()).AddInt32("m_X", point.x).AddString("m_Label", point.label);
    }
};

TEST(CSerizlizeHelperTest, LogRecordListRecordStructure)
{
    LogTestDirectory dir;
    CCollectionContainerListType<CLogInfoItem> items;
    items.Add(Item("2024-01-31 23:59:58", "first", "", ELogType::E_LOG_TYPE_MESSAGE));
    items.Add(Item("2024-02-01 00:00:01", "第二", "at frame\r\n", ELogType::E_LOG_TYPE_ERROR));
    const NrbfStream stream = SaveAndRead(dir, items);

    EXPECT_EQ(stream.rootId, 1);
    EXPECT_EQ(stream.headerId, -1);
    EXPECT_EQ(stream.majorVersion, 1);
    EXPECT_EQ(stream.minorVersion, 0);
    EXPECT_TRUE(stream.messageEnd);
    // Item, container and enum belong to the same library, so it is written once and shared
    // through its id.
    ASSERT_EQ(stream.libraries.size(), 1u);
    EXPECT_EQ(stream.libraries.begin()->second, Library);
    const std::int32_t libraryId = stream.libraries.begin()->first;

    const NrbfTest::ClassRecord& root = stream.Object(stream.rootId);
    // Record type 5 describes a class with its members and a library id. The List`1 below has type
    // 4, the form for system classes, which carries no library id.
    EXPECT_EQ(root.recordType, 5);
    // The generic argument includes the full library name, because a reader has to find the item
    // type from this text alone.
    EXPECT_EQ(root.name, "CSLib.Utility.CCollectionContainerListType`1[[" + ItemClass + ", " + Library + "]]");
    EXPECT_EQ(root.libraryId, libraryId);
    ASSERT_EQ(root.memberNames, std::vector<std::string>{"m_ObjectList"});
    const std::string listClass = "System.Collections.Generic.List`1[[" + ItemClass + ", " + Library + "]]";
    EXPECT_EQ(root.memberTypes[0].binaryType, 3);  // a system class
    EXPECT_EQ(root.memberTypes[0].typeName, listClass);

    const NrbfTest::ClassRecord& list = stream.ObjectOf(root.Member("m_ObjectList"));
    EXPECT_EQ(list.recordType, 4);
    EXPECT_EQ(list.name, listClass);
    EXPECT_EQ(list.memberNames, (std::vector<std::string>{"_items", "_size", "_version"}));
    // The array member counts as a class from a library, not as a system class, because its
    // element type is one.
    EXPECT_EQ(list.memberTypes[0].binaryType, 4);
    EXPECT_EQ(list.memberTypes[0].typeName, ItemClass + "[]");
    // The stored size has to agree with the array length checked below: both are 2, with no spare
    // capacity written.
    EXPECT_EQ(std::get<std::int32_t>(list.Member("_size")), 2);

    const NrbfTest::ArrayRecord& array = stream.ArrayOf(list.Member("_items"));
    EXPECT_EQ(array.lengths, std::vector<std::int32_t>{2});
    EXPECT_EQ(array.elementTypeName, ItemClass);
    ASSERT_EQ(array.elements.size(), 2u);

    struct Expected {
        std::uint8_t recordType;
        const char* stamp;
        const char* message;
        const char* ext;
        std::int32_t type;
    };
    // The second item holds non-ASCII text and a line break, which have to come back unchanged.
    // The last column is the number stored for the log type: 0 for a message, 1 for an error.
    const Expected expected[] = {{5, "2024-01-31 23:59:58", "first", "", 0},
                                 {1, "2024-02-01 00:00:01", "第二", "at frame\r\n", 1}};
    for (std::size_t i = 0; i < 2; ++i) {
        const NrbfTest::ClassRecord& item = stream.ObjectOf(array.elements[i]);
        EXPECT_EQ(item.recordType, expected[i].recordType);  // the second refers to the first's metadata
        EXPECT_EQ(item.name, ItemClass);
        // The second item's record repeats neither names nor types. They have to be resolved
        // through the first item, so the same checks apply to both.
        EXPECT_EQ(item.memberNames,
                  (std::vector<std::string>{"m_TimeStame", "m_Message", "m_ExtMessage", "m_LogType"}));
        EXPECT_EQ(item.memberTypes[0].binaryType, 1);
        EXPECT_EQ(item.memberTypes[3].binaryType, 4);
        EXPECT_EQ(item.memberTypes[3].typeName, "CSLib.Utility.ELogType");
        EXPECT_EQ(stream.StringOf(item.Member("m_TimeStame")), expected[i].stamp);
        EXPECT_EQ(stream.StringOf(item.Member("m_Message")), expected[i].message);
        EXPECT_EQ(stream.StringOf(item.Member("m_ExtMessage")), expected[i].ext);
        // An enum value is not stored as a bare number but as an object of its own, with the
        // single member value__ holding the Int32.
        const NrbfTest::ClassRecord& logType = stream.ObjectOf(item.Member("m_LogType"));
        EXPECT_EQ(logType.name, "CSLib.Utility.ELogType");
        EXPECT_EQ(logType.memberNames, std::vector<std::string>{"value__"});
        EXPECT_EQ(logType.memberTypes[0].primitiveType, 8);  // Int32
        EXPECT_EQ(std::get<std::int32_t>(logType.Member("value__")), expected[i].type);
    }
}

TEST(CSerizlizeHelperTest, EmptyListAndLongStrings)
{
    LogTestDirectory dir;
    CCollectionContainerListType<CLogInfoItem> empty;
    const NrbfStream emptyStream = SaveAndRead(dir, empty);
    const auto& list = emptyStream.ObjectOf(emptyStream.Object(emptyStream.rootId).Member("m_ObjectList"));
    // An empty list still has its list object and an array, here with no elements, and not a null
    // reference.
    EXPECT_TRUE(emptyStream.ArrayOf(list.Member("_items")).elements.empty());

    // Lengths of 127 and 128 bytes and beyond 16383 need one, two and three prefix bytes.
    for (std::size_t length : {0u, 127u, 128u, 16383u, 16384u, 100000u}) {
        CCollectionContainerListType<CLogInfoItem> items;
        items.Add(Item("", std::string(length, 'm'), "", ELogType::E_LOG_TYPE_MESSAGE));
        const NrbfStream stream = SaveAndRead(dir, items);
        // Object 1 is the root; the first test in this file checks that id for the same container
        // type.
        const auto& array = stream.ArrayOf(stream.ObjectOf(stream.Object(1).Member("m_ObjectList")).Member("_items"));
        EXPECT_EQ(stream.StringOf(stream.ObjectOf(array.elements[0]).Member("m_Message")).size(), length);
    }
}

TEST(CSerizlizeHelperTest, OtherTypesThroughTheirContract)
{
    LogTestDirectory dir;
    CCollectionContainerListType<Point> points;
    points.Add({7, "seven"});
    points.Add({-1, ""});
    const NrbfStream stream = SaveAndRead(dir, points);
    const auto& array = stream.ArrayOf(stream.ObjectOf(stream.Object(1).Member("m_ObjectList")).Member("_items"));
    ASSERT_EQ(array.elements.size(), 2u);
    // The second point is written after the class was already described, so its value is read
    // through the first point's member list. A negative number also checks the sign.
    EXPECT_EQ(std::get<std::int32_t>(stream.ObjectOf(array.elements[1]).Member("m_X")), -1);
    EXPECT_EQ(stream.StringOf(stream.ObjectOf(array.elements[0]).Member("m_Label")), "seven");

    // A value can also be the root itself, without a container around it.
    const NrbfStream single = SaveAndRead(dir, Point{3, "three"});
    EXPECT_EQ(single.Object(single.rootId).name, "CSLib.Utility.Point");
    EXPECT_EQ(std::get<std::int32_t>(single.Object(single.rootId).Member("m_X")), 3);
}

TEST(CSerizlizeHelperTest, MissingDirectoryGivesFalseAndOneErrorRecord)
{
    LogTestDirectory dir;
    CLogInfoList& records = CLogInfoList::Instance();
    records.Clear();
    // The directory "no" is not created by the save, so the file can't be opened. The caller gets
    // false, and the details go into the shared list.
    const bool saved = CSerizlizeHelper::Instance().Serizlize((dir.Root() / "no" / "such.bin").string(), Point{});
    EXPECT_FALSE(saved);
    ASSERT_EQ(records.Count(), 1);
    EXPECT_EQ(records.LogItems().ObjectList()[0].LogType(), ELogType::E_LOG_TYPE_ERROR);
    EXPECT_NE(records.LogItems().ObjectList()[0].Message().find("such.bin"), std::string::npos);
    // Leaves the process-wide list empty for the tests that follow.
    records.Clear();
}

TEST(CSerizlizeHelperTest, FailuresFromSeveralThreadsAreAllRecorded)
{
    LogTestDirectory dir;
    CLogInfoList& records = CLogInfoList::Instance();
    records.Clear();
    const int savedMaximum = records.MaxLogCount();
    constexpr int kThreads = 4;
    constexpr int kFailuresEach = 50;
    // The list empties itself when a write finds more records than the limit. With 4 threads of 50
    // failures the limit is 200, which is never exceeded, so no record is lost that way.
    records.SetMaxLogCount(kThreads * kFailuresEach);
    const std::string missing = (dir.Root() / "no" / "such.bin").string();

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The path is captured by reference, which is valid because the threads are joined before
        // it goes out of scope. The constant kFailuresEach needs no capture, as only its
        // compile-time value is used.
        threads.emplace_back([&missing] {
            for (int i = 0; i < kFailuresEach; ++i) {
                CSerizlizeHelper::Instance().Serizlize(missing, Point{});
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Read after the joins, so no thread is still writing. Updates lost between threads would show
    // as a count below 200.
    EXPECT_EQ(records.Count(), kThreads * kFailuresEach);
    // The limit belongs to the shared list and would otherwise stay at 200 for later tests.
    records.SetMaxLogCount(savedMaximum);
    records.Clear();
}
