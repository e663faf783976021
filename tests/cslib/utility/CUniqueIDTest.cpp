/*
 * Checks an allocator that hands out 32-bit ids by moving a cursor through a range and wrapping at
 * its end. The start of the range is included and its end is not; the end value also serves as the
 * invalid id that signals a full range. An object is stored for each id in use, so allocation,
 * recycling, lookup and traversal all work on the same table. Two small subclasses reach the
 * cursor and the base hooks, and the last test allocates from several threads at once.
 */
#include "cslib/utility/CUniqueID.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "cslib/utility/CUniqueIDU32.h"

using namespace CSLib::Utility;

namespace {

// Reaches the cursor so that the end of the 32-bit range can be tested without a full cycle.
class CursorU32 : public CUniqueIDU32 {
public:
    // The cursor holds the last position tried, so the next allocation starts one above the value
    // set here.
    void SetCursor(std::uint32_t cursor) { m_allocID = cursor; }
};

// A derived class that implements no hook, to reach the base's own hooks.
class NoHooks : public CUniqueID<std::uint32_t> {
public:
    // The plain base constructor runs _Init and would throw; this tag puts that off so that an
    // object without hooks can exist.
    NoHooks() : CUniqueID<std::uint32_t>(DeferInit{}) {}
    void CallInit() { _Init(); }
    void CallAllocNextID() { _AllocNextID(); }
    void CallInvalidID() { _InvalidID(1); }
};

// Passes only if the call throws a std::logic_error with exactly this text. An exception of
// another type leaves the helper and fails the running test.
void ExpectLogicError(const std::function<void()>& call, const std::string& text)
{
    try {
        call();
        ADD_FAILURE() << "expected a failure with " << text;
    } catch (const std::logic_error& error) {
        EXPECT_EQ(error.what(), text);
    }
}

}  // namespace

TEST(CUniqueIDTest, U32StartsAtTwoAndReportsItsRange)
{
    CUniqueIDU32 ids;
    EXPECT_EQ(ids.InvalidID(), 0xFFFFFFFFu);
    EXPECT_EQ(ids.AllocID(), 2u);
    EXPECT_EQ(ids.AllocID(), 3u);
    EXPECT_FALSE(ids.IsValidID(0));
    EXPECT_TRUE(ids.IsValidID(1));
    EXPECT_TRUE(ids.IsValidID(0xFFFFFFFEu));
    EXPECT_FALSE(ids.IsValidID(0xFFFFFFFFu));
}

TEST(CUniqueIDTest, ObjectsStandForTheirIds)
{
    CUniqueIDU32 ids;
    const std::uint32_t plain = ids.AllocID();
    // An id allocated without data stores itself as its object, while this one stores the string.
    // std::any_cast needs the exact stored type, hence the explicit std::string.
    const std::uint32_t withData = ids.AllocID(std::any(std::string("session")));
    EXPECT_EQ(std::any_cast<std::uint32_t>(ids.GetObjectByID(plain)), plain);
    EXPECT_EQ(std::any_cast<std::string>(ids.GetObjectByID(withData)), "session");
    EXPECT_FALSE(ids.GetObjectByID(77).has_value());

    ids.RecycleID(plain);
    EXPECT_FALSE(ids.GetObjectByID(plain).has_value());
}

TEST(CUniqueIDTest, RecycledIdComesBackOnlyAfterTheRangeWraps)
{
    CUniqueIDU32 ids;
    ids.Init(1, 6);  // ids 1..5, the first handed out is 2
    EXPECT_EQ(ids.AllocID(), 2u);
    EXPECT_EQ(ids.AllocID(), 3u);
    ids.RecycleID(2);
    // Id 2 is free again, but the cursor stands at 3 and moves on to 4. Id 2 returns only after 5
    // and the wrap to 1.
    EXPECT_EQ(ids.AllocID(), 4u);
    EXPECT_EQ(ids.AllocID(), 5u);
    EXPECT_EQ(ids.AllocID(), 1u);
    EXPECT_EQ(ids.AllocID(), 2u);
    // Every id is now in use.
    EXPECT_EQ(ids.AllocID(), ids.InvalidID());
    // With 4 the only free id, the search has to go round from the cursor until it reaches it.
    ids.RecycleID(4);
    EXPECT_EQ(ids.AllocID(), 4u);
}

TEST(CUniqueIDTest, CursorWrapsAtTheEndOfTheFullRange)
{
    CursorU32 ids;
    ids.SetCursor(0xFFFFFFFDu);
    // The cursor was set one below the last valid id, so this call uses up the range and the next
    // wraps to 1, not 0.
    EXPECT_EQ(ids.AllocID(), 0xFFFFFFFEu);
    EXPECT_EQ(ids.AllocID(), 1u);
    EXPECT_EQ(ids.AllocID(), 2u);
}

TEST(CUniqueIDTest, RecycleOutsideTheRangeChangesNothing)
{
    CUniqueIDU32 ids;
    const std::uint32_t id = ids.AllocID(std::any(5));
    ids.RecycleID(0);
    ids.RecycleID(0xFFFFFFFFu);
    EXPECT_EQ(std::any_cast<int>(ids.GetObjectByID(id)), 5);

    int visited = 0;
    // The limit of 100 ends the walk if the table holds far more than expected. One visit shows
    // that the two recycle calls added no entries.
    ids.Traversal([&visited](std::uint32_t, const std::any&) { return ++visited < 100; });
    EXPECT_EQ(visited, 1);
}

TEST(CUniqueIDTest, InitMovesTheRangeOnlyWhenStartIsBelowEnd)
{
    CUniqueIDU32 ids;
    // A start above the end is ignored, and the default range and cursor remain.
    ids.Init(10, 5);
    EXPECT_EQ(ids.AllocID(), 2u);

    ids.Init(10, 20);
    std::vector<std::uint32_t> handedOut;
    for (int i = 0; i < 10; ++i) {
        handedOut.push_back(ids.AllocID());
    }
    // The cursor begins at 10, so 11 comes first and 10 last, after the wrap that follows 19.
    EXPECT_EQ(handedOut, (std::vector<std::uint32_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 10}));
    EXPECT_EQ(ids.InvalidID(), 20u);
    // The id from the old range stays in use.
    EXPECT_TRUE(ids.GetObjectByID(2).has_value());
}

TEST(CUniqueIDTest, AnIdWithoutObjectCountsAsFree)
{
    CUniqueIDU32 ids;
    ids.Init(1, 3);  // ids 1 and 2
    // An empty std::any leaves nothing stored, so 2 is handed out yet still counts as free. The
    // calls give 2, 1, 2 and then the invalid id, because the later ones store real objects.
    EXPECT_EQ(ids.AllocID(std::any()), 2u);
    EXPECT_FALSE(ids.GetObjectByID(2).has_value());
    EXPECT_EQ(ids.AllocID(), 1u);
    EXPECT_EQ(ids.AllocID(), 2u);
    EXPECT_EQ(ids.AllocID(), ids.InvalidID());
}

TEST(CUniqueIDTest, TraversalVisitsInIdOrderUntilFalse)
{
    CUniqueIDU32 ids;
    for (int i = 0; i < 5; ++i) {
        ids.AllocID();
    }
    std::vector<std::uint32_t> seen;
    ids.Traversal([&seen](std::uint32_t id, const std::any&) {
        seen.push_back(id);
        // The callback records an id before deciding, so 4 is in the list although it ends the
        // walk; 5 and 6 are not reached.
        return id < 4;
    });
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{2, 3, 4}));
    ids.Traversal(nullptr);
}

TEST(CUniqueIDTest, BaseHooksAreNotImplemented)
{
    ExpectLogicError([] { CUniqueID<std::uint32_t> base; }, "没有实现 _Init 操作");

    NoHooks bare;
    ExpectLogicError([&bare] { bare.IsValidID(1); }, "没有实现 _Compare 操作");
    ExpectLogicError([&bare] { bare.CallInit(); }, "没有实现 _Init 操作");
    ExpectLogicError([&bare] { bare.CallAllocNextID(); }, "没有实现 _AllocNextID 操作");
    ExpectLogicError([&bare] { bare.AllocID(); }, "没有实现 _AllocIDCount 操作");
    ExpectLogicError([&bare] { bare.CallInvalidID(); }, "没有实现 _InvalidID 操作");
    // A failure inside an allocation releases the lock.
    ExpectLogicError([&bare] { bare.Init(1, 2); }, "没有实现 _Compare 操作");
    // A lock still held after the exception would make this call block instead of returning.
    EXPECT_FALSE(bare.GetObjectByID(1).has_value());
}

TEST(CUniqueIDTest, ConcurrentAllocationsNeverShareAnId)
{
    CUniqueIDU32 ids;
    constexpr int kThreads = 8;
    constexpr int kPerThread = 500;
    // Sized before the threads start, so the outer vector never reallocates and each thread
    // appends only to its own element, without a lock.
    std::vector<std::vector<std::uint32_t>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, &results, t] {
            for (int i = 0; i < kPerThread; ++i) {
                results[static_cast<std::size_t>(t)].push_back(ids.AllocID());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<std::uint32_t> all;
    for (const auto& result : results) {
        all.insert(all.end(), result.begin(), result.end());
    }
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_EQ(all.front(), 2u);
    // 8 threads times 500 calls make 4000 ids. With no duplicates, a first id of 2 and a last of
    // 4001 also prove that there is no gap.
    EXPECT_EQ(all.back(), static_cast<std::uint32_t>(kThreads * kPerThread + 1));
}
