/*
 * Checks a growable byte buffer with separate read and write positions, along with the helpers
 * that join and split integers. Writes append and may grow the storage; reads consume from the
 * read position. Consumed space is regained when ReadIndex or WriteFlip moves the unread bytes to
 * the front, or when a block read empties the buffer. Since ReadIndex itself can change both
 * positions, the order in which a test queries them matters. Small subclasses simulate refused
 * growth and sources with a wrong or unknown length.
 */
#include "cslib/utility/CBuffer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "cslib/utility/CBitHelper.h"
#include "cslib/utility/CMemoryByteStream.h"

using CSLib::Utility::CBitHelper;
using CSLib::Utility::CBuffer;
using CSLib::Utility::CMemoryByteStream;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A buffer filled with `written` bytes 1, 2, 3, ... of which the first `read` are consumed by ReadByte.
CBuffer Filled(int written, int read, int capacity = 8)
{
    CBuffer buffer(capacity);
    for (int i = 0; i < written; ++i) {
        buffer.WriteByte(static_cast<std::uint8_t>(i + 1));
    }
    std::uint8_t ignored = 0;
    // ReadByte, unlike a block read, does not reset the positions when the last byte is taken, so
    // the buffer really keeps `read` consumed bytes at its start.
    for (int i = 0; i < read; ++i) {
        buffer.ReadByte(ignored);
    }
    return buffer;
}

// A buffer that refuses every growth.
class FixedBuffer : public CBuffer {
public:
    explicit FixedBuffer(int size) : CBuffer(size) {}
    // Reports whether the request already fits and never enlarges the storage. Write and WriteByte
    // have to ask this virtual method first for the refusal to take effect.
    bool WriteReserve(int size) override { return WriteSize() >= size; }
};

// A source that delivers fewer bytes than it claims to hold.
class ShortSource : public CMemoryByteStream {
public:
    using CMemoryByteStream::CMemoryByteStream;
    // Claims six bytes whatever the constructor was given, so a shorter source runs dry early.
    std::optional<std::int64_t> Length() const override { return 6; }
};

class UnknownLengthSource : public CMemoryByteStream {
public:
    using CMemoryByteStream::CMemoryByteStream;
    std::optional<std::int64_t> Length() const override { return std::nullopt; }
};

TEST(CBitHelperTest, MergesAndSplitsHalves)
{
    // The first argument becomes the high half. Using static_assert also requires the helpers to
    // work at compile time.
    static_assert(CBitHelper::MergeUInt8(0x12, 0x34) == 0x1234);
    static_assert(CBitHelper::MergeUInt16(0xABCD, 0x0102) == 0xABCD0102u);
    static_assert(CBitHelper::GetHighUInt8(0xFE01) == 0xFE && CBitHelper::GetLowUInt8(0xFE01) == 0x01);
    static_assert(CBitHelper::GetHighUInt16(0xDEADBEEF) == 0xDEAD && CBitHelper::GetLowUInt16(0xDEADBEEF) == 0xBEEF);
    EXPECT_EQ(CBitHelper::MergeUInt8(0xFF, 0xFF), 0xFFFF);
}

TEST(CBufferTest, InitOnlyOnce)
{
    CBuffer buffer(4);
    // Kept to prove that the refused Init leaves the existing storage in place, not just the
    // capacity.
    std::uint8_t* storage = buffer.Buffer().data();
    EXPECT_FALSE(buffer.Init(100));
    EXPECT_EQ(buffer.Buffer().data(), storage);
    EXPECT_EQ(buffer.Capacity(), 4);
    EXPECT_EQ(CBuffer().Capacity(), 8);
    EXPECT_EQ(CBuffer(0).WriteSize(), 0);
    EXPECT_THROW(CBuffer(-1), std::out_of_range);
}

TEST(CBufferTest, GrowthDoublesCapacityPlusRequestAndKeepsBytes)
{
    CBuffer buffer = Filled(6, 0);
    ASSERT_TRUE(buffer.Write(Bytes{9, 9, 9, 9}, 0, 4));
    // Six of 8 bytes are used and 4 more are requested: (8 + 4) * 2 = 24.
    EXPECT_EQ(buffer.Capacity(), 24);
    EXPECT_EQ(Bytes(buffer.Buffer().begin(), buffer.Buffer().begin() + 10), (Bytes{1, 2, 3, 4, 5, 6, 9, 9, 9, 9}));
    // No compaction on growth: consumed bytes keep their positions.
    CBuffer consumed = Filled(8, 5);
    ASSERT_TRUE(consumed.WriteByte(42));
    // One byte more than a full 8 gives (8 + 1) * 2 = 18. The new byte lands at index 8 because
    // the five consumed ones are not squeezed out.
    EXPECT_EQ(consumed.Capacity(), 18);
    EXPECT_EQ(consumed.Buffer()[8], 42);
    EXPECT_EQ(consumed.ReadSize(), 4);
}

TEST(CBufferTest, BlockReadsConsumeAndResetAtTheEnd)
{
    CBuffer buffer = Filled(5, 0);
    Bytes target(8, 0);
    EXPECT_EQ(buffer.Read(target, 2, 3), 3);
    EXPECT_EQ(target, (Bytes{0, 0, 1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(buffer.WriteIndex(), 5);
    // The request is cut to the two unread bytes before it is checked against the array, so 100
    // does not throw for a target of 8.
    EXPECT_EQ(buffer.Read(target, 0, 100), 2);
    // Taking the last byte with a block read sets both positions back to zero.
    EXPECT_EQ(buffer.WriteIndex(), 0);
    EXPECT_EQ(buffer.ReadIndex(), 0);
    EXPECT_EQ(buffer.Read(target, 0, 4), 0);
    EXPECT_FALSE(buffer.CanRead());
}

TEST(CBufferTest, RangesOutsideAnArrayThrowAndChangeNothing)
{
    CBuffer buffer = Filled(4, 0);
    Bytes small(2, 0);
    // Offset 1 plus 2 bytes needs three places in an array of two.
    EXPECT_THROW(buffer.Write(small, 1, 2), std::out_of_range);
    EXPECT_THROW(buffer.Write(small, -1, 1), std::out_of_range);
    EXPECT_THROW(buffer.Write(small, 0, -1), std::out_of_range);
    EXPECT_EQ(buffer.WriteIndex(), 4);
    EXPECT_EQ(buffer.Capacity(), 8);
    EXPECT_THROW(buffer.Read(small, 1, 2), std::out_of_range);
    EXPECT_THROW(buffer.Read(small, 0, -1), std::out_of_range);
    EXPECT_EQ(buffer.ReadSize(), 4);
    EXPECT_THROW(buffer.ReadFlip(-1), std::out_of_range);
    EXPECT_THROW(buffer.WriteFlip(-1), std::out_of_range);
}

TEST(CBufferTest, ReadByteLeavesPositionsEqualUntilReadIndexCompacts)
{
    CBuffer buffer = Filled(3, 3);
    std::uint8_t byte = 0;
    EXPECT_FALSE(buffer.CanRead());
    EXPECT_FALSE(buffer.ReadByte(byte));
    // WriteIndex must be queried before ReadIndex: it is still 3 here, and the ReadIndex call
    // below turns it into 0.
    EXPECT_EQ(buffer.WriteIndex(), 3);
    EXPECT_EQ(buffer.ReadSize(), 0);
    EXPECT_EQ(buffer.ReadIndex(), 0);
    EXPECT_EQ(buffer.WriteIndex(), 0);
}

TEST(CBufferTest, ReadIndexCompactsOnlyWhenUnreadFitsBeforeIt)
{
    struct Case {
        int written, read, expectedRead, expectedWrite;
    };
    // With 8 written and 5 read, the 3 unread bytes fit into the 5 free places and move to the
    // front. With 2 read, 6 do not fit into 2 and stay. With 4 read, 4 fit exactly and move.
    const Case cases[] = {{8, 5, 0, 3}, {8, 2, 2, 8}, {8, 4, 0, 4}, {0, 0, 0, 0}, {6, 6, 0, 0}};
    for (const Case& c : cases) {
        CBuffer buffer = Filled(c.written, c.read);
        // Called first on purpose, because this call does the compacting that the next line
        // observes.
        EXPECT_EQ(buffer.ReadIndex(), c.expectedRead) << c.written << "/" << c.read;
        EXPECT_EQ(buffer.WriteIndex(), c.expectedWrite) << c.written << "/" << c.read;
        if (c.expectedWrite > 0) {
            // Filled stores i + 1 at index i, so the first unread byte has the value read + 1
            // wherever it now lies.
            EXPECT_EQ(buffer.Buffer()[static_cast<std::size_t>(c.expectedRead)], c.read + 1);
        }
    }
}

TEST(CBufferTest, FlipsForCallersThatUseTheStorageDirectly)
{
    CBuffer buffer = Filled(4, 0);
    buffer.ReadFlip(2);
    EXPECT_EQ(buffer.ReadSize(), 2);
    // Skipping more than the two unread bytes empties the buffer and resets both positions.
    buffer.ReadFlip(10);
    EXPECT_EQ(buffer.ReadIndex(), 0);
    EXPECT_EQ(buffer.WriteIndex(), 0);

    buffer.Buffer()[0] = 7;
    buffer.WriteFlip(3);
    EXPECT_EQ(buffer.WriteIndex(), 3);
    // Advancing past the end stops at the capacity of 8.
    buffer.WriteFlip(100);
    EXPECT_EQ(buffer.WriteIndex(), 8);
    // WriteFlip compacts: with 6 of 8 bytes consumed the last two move to the front.
    CBuffer consumed = Filled(8, 6);
    consumed.WriteFlip(0);
    EXPECT_EQ(consumed.WriteIndex(), 2);
    EXPECT_EQ(consumed.Buffer()[0], 7);
    buffer.Reset();
    EXPECT_EQ(buffer.WriteIndex(), 0);
    EXPECT_EQ(buffer.Capacity(), 8);
}

TEST(CBufferTest, RefusedGrowthFailsWithoutMovingTheWritePosition)
{
    FixedBuffer buffer(4);
    EXPECT_TRUE(buffer.Write(Bytes{1, 2, 3}, 0, 3));
    // One place is free and two bytes are offered; nothing is written, not even the byte that
    // would fit, so the single write below still succeeds.
    EXPECT_FALSE(buffer.Write(Bytes{4, 5}, 0, 2));
    EXPECT_TRUE(buffer.WriteByte(4));
    EXPECT_FALSE(buffer.WriteByte(5));
    EXPECT_EQ(buffer.WriteIndex(), 4);
    CMemoryByteStream source(Bytes{1, 2, 3, 4, 5});
    EXPECT_FALSE(buffer.Write(source));
    EXPECT_EQ(buffer.Capacity(), 4);
}

TEST(CBufferTest, StreamsInAndOut)
{
    CMemoryByteStream source(Bytes{1, 2, 3, 4, 5, 6});
    source.SetPosition(2);
    CBuffer buffer;
    // The whole length is taken although the position is at 2: the undelivered tail reads as zeros.
    ASSERT_TRUE(buffer.Write(source));
    EXPECT_EQ(buffer.WriteIndex(), 6);
    Bytes copy(6);
    EXPECT_EQ(buffer.Read(copy, 0, 6), 6);
    EXPECT_EQ(copy, (Bytes{3, 4, 5, 6, 0, 0}));

    ShortSource shortSource(Bytes{1, 2, 3});
    // Leaves the old values 1 to 8 in the storage. The undelivered places must therefore be
    // overwritten with zeros, or 4, 5, 6 would show through.
    CBuffer stale = Filled(8, 0);
    stale.Reset();
    ASSERT_TRUE(stale.Write(shortSource, 6));
    EXPECT_EQ(Bytes(stale.Buffer().begin(), stale.Buffer().begin() + 6), (Bytes{1, 2, 3, 0, 0, 0}));

    CMemoryByteStream unreadable(Bytes{1}, false);
    EXPECT_FALSE(buffer.Write(unreadable, 1));
    UnknownLengthSource unknown(Bytes{1});
    // A source without a known length is an error even though the caller names a count.
    EXPECT_THROW(buffer.Write(unknown, 1), std::runtime_error);

    CBuffer outgoing = Filled(5, 1);
    CMemoryByteStream sink;
    EXPECT_EQ(outgoing.Read(sink, 2), 2);
    // Without a count, everything unread is taken: the 2 bytes left of the 4 that Filled(5, 1)
    // provides.
    EXPECT_EQ(outgoing.Read(sink), 2);
    EXPECT_EQ(outgoing.Read(sink), 0);
    EXPECT_EQ(sink.Data(), (Bytes{2, 3, 4, 5}));
    EXPECT_EQ(outgoing.WriteIndex(), 0);
}

}  // namespace
