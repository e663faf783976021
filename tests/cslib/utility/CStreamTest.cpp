/*
 * Pins the byte format of CStream and what its reads do with short or malformed data. Values are
 * appended at a write position and taken from a read position, with no type tags between them, so
 * reads must follow the order of the writes. Once the last byte has been read, both positions go
 * back to 0. A typed Read that fails returns false and leaves its target as it was, but may
 * already have consumed bytes.
 */
#include "cslib/utility/CStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <vector>

#include <unistd.h>

#include "cslib/utility/CFileByteStream.h"
#include "cslib/utility/CMemoryByteStream.h"
#include "tests/support/TestEnvironment.h"

using CSLib::Utility::CFileByteStream;
using CSLib::Utility::CMemoryByteStream;
using CSLib::Utility::CStream;
using CSLib::Utility::DateTime;
using CSLib::Utility::DateTimeKind;
using CSLib::Utility::Decimal;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The unread bytes end at the write position: with 10 written and 4 read, Length() is 6 and they
// start at 10 - 6 = 4. ReadIndex() is avoided because asking for it moves the unread bytes to the
// front.
Bytes Unread(CStream& stream)
{
    const std::vector<std::uint8_t>& storage = stream.Buffer();
    const int end = stream.WriteIndex();
    return Bytes(storage.begin() + (end - stream.Length()), storage.begin() + end);
}

CStream StreamOf(const Bytes& bytes)
{
    CStream stream;
    // The three-argument Write copies the bytes as they are, without the count that WriteValue
    // puts before an array.
    stream.Write(bytes, 0, static_cast<int>(bytes.size()));
    return stream;
}

class CStreamTest : public ::testing::Test {
protected:
    // Local date-times depend on the time zone of the process, so it is fixed to keep the results
    // independent of the machine.
    void SetUp() override { TestSupport::UseTimeZone("Asia/Shanghai"); }
};

TEST_F(CStreamTest, MixedRecordHasTheExactEncoding)
{
    CStream stream;
    stream.WriteValue(true);
    stream.WriteValue(std::int16_t{-2});
    stream.WriteValue(1);
    stream.WriteValue("ab");
    // One byte for true, FE FF for -2, four bytes for 1, then the string as a four-byte count of 2
    // and its two bytes: 13 in all.
    EXPECT_EQ(Unread(stream), (Bytes{0x01, 0xFE, 0xFF, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x61, 0x62}));
    EXPECT_TRUE(stream.ReadBool());
    EXPECT_EQ(stream.ReadShort(), -2);
    EXPECT_EQ(stream.ReadInt(), 1);
    EXPECT_EQ(stream.ReadString(), "ab");
    EXPECT_EQ(stream.WriteIndex(), 0);
    EXPECT_EQ(stream.ReadIndex(), 0);
}

TEST_F(CStreamTest, FixedWidthEncodingsAreLittleEndian)
{
    struct Case {
        const char* name;
        void (*write)(CStream&);
        Bytes bytes;
    };
    // 1.0f is 0x3F800000, low byte first. The decimal is three 32-bit words of value and one of
    // flags, with the scale 2 in its third byte and the sign as the 0x80 bit of its last. The 0x40
    // in the last date-time byte marks Utc. An absent array is written as a count of 1 and a zero
    // byte, but an absent string as nothing.
    const Case cases[] = {
        {"byte", [](CStream& s) { s.WriteValue(std::uint8_t{0xAB}); }, {0xAB}},
        {"false", [](CStream& s) { s.WriteValue(false); }, {0x00}},
        {"ushort", [](CStream& s) { s.WriteValue(std::uint16_t{0x1234}); }, {0x34, 0x12}},
        {"int", [](CStream& s) { s.WriteValue(std::int32_t{-1}); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"uint", [](CStream& s) { s.WriteValue(std::uint32_t{0x01020304}); }, {0x04, 0x03, 0x02, 0x01}},
        {"long",
         [](CStream& s) { s.WriteValue(std::int64_t{0x0102030405060708}); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"ulong", [](CStream& s) { s.WriteValue(std::numeric_limits<std::uint64_t>::max()); }, Bytes(8, 0xFF)},
        {"float", [](CStream& s) { s.WriteValue(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"double", [](CStream& s) { s.WriteValue(-2.0); }, {0, 0, 0, 0, 0, 0, 0x00, 0xC0}},
        {"empty string", [](CStream& s) { s.WriteValue(std::string()); }, {0, 0, 0, 0}},
        {"utf-8 string", [](CStream& s) { s.WriteValue("\xE4\xB8\xAD"); }, {3, 0, 0, 0, 0xE4, 0xB8, 0xAD}},
        {"bytes",
         [](CStream& s) {
             s.WriteValue(Bytes{7, 8});
         },
         {2, 0, 0, 0, 7, 8}},
        {"absent bytes", [](CStream& s) { s.WriteValue(std::optional<Bytes>()); }, {1, 0, 0, 0, 0}},
        {"absent string", [](CStream& s) { s.WriteValue(static_cast<const std::string*>(nullptr)); }, {}},
        {"decimal",
         [](CStream& s) { s.WriteValue(*Decimal::FromParts(5, 0, 0, true, 2)); },
         {5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0x80}},
        {"utc date-time",
         [](CStream& s) { s.WriteValue(DateTime(0, DateTimeKind::Utc)); },
         {0, 0, 0, 0, 0, 0, 0, 0x40}},
    };
    for (const Case& c : cases) {
        CStream stream;
        c.write(stream);
        EXPECT_EQ(Unread(stream), c.bytes) << c.name;
    }
}

TEST_F(CStreamTest, EveryValueRoundTrips)
{
    CStream stream;
    const std::string text = "h\xC3\xA9llo \xE4\xB8\xAD";
    // The middle word is used as well: (7 * 2^32 + 123456) / 1000 = 30064894.528.
    const Decimal price = *Decimal::FromParts(123456, 7, 0, false, 3);
    const DateTime local(2024, 3, 1, 20, 30, 0, 250, DateTimeKind::Local);
    const DateTime utc(2024, 3, 1, 12, 0, 0, 0, DateTimeKind::Utc);
    ASSERT_TRUE(stream.Write(std::uint8_t{200}));
    ASSERT_TRUE(stream.Write(std::uint16_t{65535}));
    ASSERT_TRUE(stream.Write(std::numeric_limits<std::int32_t>::min()));
    ASSERT_TRUE(stream.Write(std::uint32_t{4000000000u}));
    ASSERT_TRUE(stream.Write(std::numeric_limits<std::int64_t>::min()));
    ASSERT_TRUE(stream.Write(std::uint64_t{18000000000000000000ull}));
    ASSERT_TRUE(stream.Write(3.25f));
    ASSERT_TRUE(stream.Write(std::numeric_limits<double>::infinity()));
    ASSERT_TRUE(stream.Write(text));
    ASSERT_TRUE(stream.Write(price));
    ASSERT_TRUE(stream.Write(local));
    ASSERT_TRUE(stream.Write(utc));
    ASSERT_TRUE(stream.Write(Bytes{1, 2, 3}));
    ASSERT_TRUE(stream.Write(Bytes{}));  // no bytes to copy from: nothing may be copied
    EXPECT_EQ(stream.ReadByte(), 200);
    EXPECT_EQ(stream.ReadUShort(), 65535);
    EXPECT_EQ(stream.ReadInt(), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(stream.ReadUInt(), 4000000000u);
    EXPECT_EQ(stream.ReadLong(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(stream.ReadULong(), 18000000000000000000ull);
    EXPECT_EQ(stream.ReadSingle(), 3.25f);
    EXPECT_EQ(stream.ReadDouble(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(stream.ReadString(), text);
    const Decimal readPrice = stream.ReadDecimal();
    // The bits include the scale, so 1.0 read back as 1.00 would be noticed.
    EXPECT_EQ(readPrice.GetBits(), price.GetBits());
    const DateTime readLocal = stream.ReadDateTime();
    EXPECT_EQ(readLocal.Ticks(), local.Ticks());
    EXPECT_EQ(readLocal.Kind(), DateTimeKind::Local);
    EXPECT_EQ(stream.ReadDateTime().Kind(), DateTimeKind::Utc);
    EXPECT_EQ(stream.ReadBytes(), (Bytes{1, 2, 3}));
    EXPECT_EQ(stream.ReadBytes(), Bytes{});
    EXPECT_EQ(stream.Length(), 0);
}

// The result of Read says whether a byte was there; the value is true for the byte 1 alone, so 2
// is read successfully as false.
TEST_F(CStreamTest, BooleanOnlyOneIsTrue)
{
    CStream stream = StreamOf({0x02, 0x01, 0x00});
    bool value = true;
    EXPECT_TRUE(stream.Read(value));
    EXPECT_FALSE(value);
    EXPECT_TRUE(stream.ReadBool());
    EXPECT_FALSE(stream.ReadBool());
    EXPECT_FALSE(stream.Read(value));
}

TEST_F(CStreamTest, ShortReadsConsumeWhatThereWasAndResetPositions)
{
    CStream stream = StreamOf({1, 2, 3});
    std::int32_t value = 77;
    // An int needs four bytes and three are there: the read fails and value is kept, yet the three
    // bytes are consumed.
    EXPECT_FALSE(stream.Read(value));
    EXPECT_EQ(value, 77);
    EXPECT_EQ(stream.Length(), 0);
    EXPECT_EQ(stream.WriteIndex(), 0);
    EXPECT_EQ(stream.ReadIndex(), 0);

    CStream empty;
    // The reads that return a value give zero or empty when data is missing, so only Read(value)
    // tells a missing value from a real zero.
    EXPECT_EQ(empty.ReadLong(), 0);
    EXPECT_EQ(empty.ReadDouble(), 0.0);
    EXPECT_EQ(empty.ReadString(), "");
    EXPECT_TRUE(empty.ReadDecimal().IsZero());
    EXPECT_EQ(empty.ReadDateTime().Ticks(), 0);
    EXPECT_EQ(empty.ReadDateTime().Kind(), DateTimeKind::Unspecified);
    EXPECT_TRUE(empty.ReadBytes().empty());
    EXPECT_EQ(empty.ReadByte(), 0);
}

TEST_F(CStreamTest, StringCountsFromHostileData)
{
    struct Case {
        const char* name;
        Bytes bytes;
        int unreadAfter;
    };
    // A negative count uses up its own four bytes and leaves a and b unread. A count larger than
    // the remaining data, such as 5 with two bytes left, uses up everything.
    const Case cases[] = {
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'}, 2},
        {"count beyond the data", {5, 0, 0, 0, 'a', 'b'}, 0},
        {"huge count", {0xFF, 0xFF, 0xFF, 0x7F, 'a'}, 0},
        {"truncated count", {5, 0}, 0},
    };
    for (const Case& c : cases) {
        CStream stream = StreamOf(c.bytes);
        std::string value = "kept";
        EXPECT_FALSE(stream.Read(value)) << c.name;
        EXPECT_EQ(value, "kept") << c.name;
        EXPECT_EQ(stream.Length(), c.unreadAfter) << c.name;
    }
    // FF is not UTF-8 and C3 lacks its second byte, so each becomes U+FFFD (EF BF BD); the b after
    // C3 is kept.
    CStream illFormed = StreamOf({4, 0, 0, 0, 'a', 0xFF, 0xC3, 'b'});
    EXPECT_EQ(illFormed.ReadString(),
              "a\xEF\xBF\xBD\xEF\xBF\xBD"
              "b");
}

TEST_F(CStreamTest, ByteArraysFromHostileData)
{
    // Unlike a string, an array cut short is accepted and padded with zeros: a count of 5 with two
    // bytes gives 9, 8, 0, 0, 0.
    CStream longer = StreamOf({5, 0, 0, 0, 9, 8});
    Bytes value{42};
    ASSERT_TRUE(longer.Read(value));
    EXPECT_EQ(value, (Bytes{9, 8, 0, 0, 0}));
    EXPECT_EQ(longer.WriteIndex(), 0);
    EXPECT_EQ(longer.ReadIndex(), 0);

    CStream negative = StreamOf({0xFE, 0xFF, 0xFF, 0xFF, 1});
    value = {42};
    EXPECT_FALSE(negative.Read(value));
    EXPECT_EQ(value, (Bytes{42}));
    EXPECT_EQ(negative.Length(), 1);

    // A count that would zero-fill more than the limit fails cleanly after consuming the count.
    CStream huge = StreamOf({0xFF, 0xFF, 0xFF, 0x7F, 1, 2});
    EXPECT_FALSE(huge.Read(value));
    EXPECT_EQ(value, (Bytes{42}));
    EXPECT_EQ(huge.Length(), 2);

    CStream zero = StreamOf({0, 0, 0, 0});
    ASSERT_TRUE(zero.Read(value));
    EXPECT_TRUE(value.empty());

    CStream absent;
    std::optional<Bytes> missing;
    // Writing an absent array also fills the caller's optional with the single zero byte that goes
    // to the stream.
    ASSERT_TRUE(absent.Write(missing));
    EXPECT_EQ(missing, Bytes{0});
    EXPECT_EQ(absent.ReadBytes(), Bytes{0});
}

TEST_F(CStreamTest, InvalidDecimalAndDateTimeFailTheirReads)
{
    // The scale of a decimal goes up to 28, so 29 is refused. In the next stream a bit is set in
    // the low half of the flags word, which has to be zero.
    CStream badScale = StreamOf({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 29, 0});
    Decimal decimal(7);
    EXPECT_FALSE(badScale.Read(decimal));
    EXPECT_EQ(decimal, Decimal(7));
    CStream badFlags = StreamOf({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_FALSE(badFlags.Read(decimal));
    CStream shortDecimal = StreamOf({1, 0, 0, 0, 2, 0, 0, 0, 3});
    EXPECT_FALSE(shortDecimal.Read(decimal));
    EXPECT_EQ(shortDecimal.Length(), 0);

    // One past the largest date: the eight bytes are consumed, but date keeps its 5 ticks.
    const std::int64_t beyond = DateTime::MaxTicks + 1;
    CStream badDate;
    badDate.WriteValue(beyond);
    DateTime date(5);
    EXPECT_FALSE(badDate.Read(date));
    EXPECT_EQ(date.Ticks(), 5);
    EXPECT_EQ(badDate.Length(), 0);
}

TEST_F(CStreamTest, AbsentStringWritesNothing)
{
    CStream stream;
    EXPECT_FALSE(stream.Write(static_cast<const std::string*>(nullptr)));
    EXPECT_FALSE(stream.Write(static_cast<const char*>(nullptr)));
    const std::string present = "x";
    EXPECT_TRUE(stream.Write(&present));
    EXPECT_EQ(Unread(stream), (Bytes{1, 0, 0, 0, 'x'}));
}

TEST_F(CStreamTest, GrowthKeepsWrittenBytes)
{
    CStream stream;
    stream.Write(Bytes{1, 2, 3, 4, 5, 6}, 0, 6);
    stream.WriteValue(std::int32_t{0x0A0B0C0D});
    // Ten bytes are in use, so the 24 include spare room; code that walks Buffer() has to stop at
    // the write position.
    EXPECT_EQ(stream.Buffer().size(), 24u);
    EXPECT_EQ(Unread(stream), (Bytes{1, 2, 3, 4, 5, 6, 0x0D, 0x0C, 0x0B, 0x0A}));
}

TEST_F(CStreamTest, BlockOperationsAnswerFailuresAsResults)
{
    CStream stream = StreamOf({1, 2, 3, 4});
    Bytes target(2);
    // Five bytes are asked of an array of one. Below, offset 1 plus 2 passes the end of target,
    // and -3 is no count; these calls are refused and leave the four unread bytes alone.
    EXPECT_FALSE(stream.Write(Bytes{1}, 0, 5));
    EXPECT_EQ(stream.Read(target, 1, 2), -1);
    EXPECT_EQ(stream.Read(target, 0, -3), -1);
    EXPECT_EQ(stream.Length(), 4);
    EXPECT_EQ(stream.Read(target, 0, 2), 2);
    EXPECT_EQ(target, (Bytes{1, 2}));

    // ReadIndex compacts: two consumed, two unread, so they move to the front.
    EXPECT_EQ(stream.ReadIndex(), 0);
    EXPECT_EQ(stream.WriteIndex(), 2);
    EXPECT_EQ(stream.ReadShort(), 0x0403);

    CMemoryByteStream source(Bytes{5, 6, 7});
    EXPECT_TRUE(stream.Write(source));
    CMemoryByteStream sink;
    // A block read into a stream takes at most the given count; without a count it takes all that
    // is left.
    EXPECT_EQ(stream.Read(sink, 1), 1);
    EXPECT_EQ(stream.Read(sink), 2);
    EXPECT_EQ(sink.Data(), (Bytes{5, 6, 7}));

    CMemoryByteStream unreadable(Bytes{1}, false);
    EXPECT_FALSE(stream.Write(unreadable));
    stream.WriteValue(1);
    stream.Reset();
    EXPECT_EQ(stream.Length(), 0);
}

TEST_F(CStreamTest, FileStreamsCarryRecords)
{
    char path[] = "/tmp/cstream-test-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    {
        CStream stream;
        stream.WriteValue("saved");
        stream.WriteValue(std::int64_t{99});
        std::unique_ptr<CFileByteStream> file = CFileByteStream::Open(path, "wb");
        ASSERT_TRUE(file);
        // A count of 4, the 5 bytes of the text and 8 for the long.
        EXPECT_EQ(stream.Read(*file), 17);
    }
    {
        std::unique_ptr<CFileByteStream> file = CFileByteStream::Open(path, "rb");
        ASSERT_TRUE(file);
        EXPECT_EQ(file->Length(), 17);
        CStream stream;
        EXPECT_TRUE(stream.Write(*file));
        EXPECT_EQ(stream.ReadString(), "saved");
        EXPECT_EQ(stream.ReadLong(), 99);
    }
    {
        // A pipe cannot report its length, so reading it whole fails as a result.
        std::FILE* pipe = popen("printf abc", "r");
        ASSERT_NE(pipe, nullptr);
        CFileByteStream piped(pipe, true, false);
        EXPECT_FALSE(piped.Length().has_value());
        CStream stream;
        EXPECT_FALSE(stream.Write(piped, 3));
        pclose(pipe);
    }
    EXPECT_EQ(CFileByteStream::Open("/nonexistent-dir/x", "rb"), nullptr);
    std::remove(path);
}

}  // namespace
