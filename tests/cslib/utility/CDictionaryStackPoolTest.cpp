/*
 * Checks the three small containers on their edge cases: a full container, null objects, missing
 * or repeated keys and null callbacks. They signal trouble differently: the dictionary and the
 * stack answer with false or a null pointer, while the pool throws when null is handed back. All
 * hold shared pointers, so the tests compare pointers to see whether an object was reused or newly
 * made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cslib/utility/CDictionary.h"
#include "cslib/utility/CObjectPool.h"
#include "cslib/utility/CStack.h"

using namespace CSLib::Utility;

namespace {

struct Item {
    int value = 0;
};

// Only the dictionary may make one, as for objects that are not meant to be made freely.
class Hidden {
    // Friendship does not extend to helpers such as std::make_shared, so NewObject has to call the
    // private constructor from the dictionary's own code for this type to compile.
    friend class CDictionary<int, Hidden>;
    Hidden() = default;
};

// The base is named while Poolable is still incomplete, so the class definition of CObjectPool
// must not require a complete element type.
struct Poolable : CObjectPool<Poolable>::IPoolable {
    int resets = 0;
    void Reset() override { ++resets; }
};

}  // namespace

TEST(CDictionaryTest, LimitStopsNewKeysButNotExistingOnes)
{
    CDictionary<std::string, Item> dictionary;
    dictionary.SetLimit(2);
    EXPECT_EQ(dictionary.Limit(), 2);
    auto first = dictionary.NewObject("a");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dictionary.AddObject("b", std::make_shared<Item>(Item{2})));

    // Both keys are taken, so a third is refused: AddObject returns false and NewObject null.
    // Asking NewObject for the existing "a" still returns the object already held.
    EXPECT_FALSE(dictionary.AddObject("c", std::make_shared<Item>()));
    EXPECT_EQ(dictionary.NewObject("c"), nullptr);
    EXPECT_EQ(dictionary.NewObject("a"), first);
    EXPECT_EQ(dictionary.Count(), 2);

    // A limit of 0 means no limit. The AddObject below then fails because "c" now exists, not
    // because of space.
    dictionary.SetLimit(0);
    EXPECT_NE(dictionary.NewObject("c"), nullptr);
    EXPECT_FALSE(dictionary.AddObject("c", std::make_shared<Item>()));
}

TEST(CDictionaryTest, SetGetDeleteAndTraversalSkipsNullObjects)
{
    CDictionary<int, Item> dictionary;
    // SetObject only replaces; an unknown key is refused and not added.
    EXPECT_FALSE(dictionary.SetObject(1, std::make_shared<Item>()));
    EXPECT_TRUE(dictionary.AddObject(1, std::make_shared<Item>(Item{1})));
    // A null object still occupies its key: ContainsKey finds it and it counts among the remaining
    // objects.
    EXPECT_TRUE(dictionary.AddObject(2, nullptr));
    EXPECT_TRUE(dictionary.AddObject(3, std::make_shared<Item>(Item{3})));
    EXPECT_TRUE(dictionary.SetObject(3, std::make_shared<Item>(Item{30})));
    EXPECT_EQ(dictionary.GetObject(3)->value, 30);
    EXPECT_EQ(dictionary.GetObject(9), nullptr);
    EXPECT_TRUE(dictionary.ContainsKey(2));

    std::vector<int> seen;
    dictionary.Traversal(
        [&seen](int key, const std::shared_ptr<Item>& object) { seen.push_back(key * 100 + object->value); });
    // 1 * 100 + 1 = 101 and 3 * 100 + 30 = 330. Key 2 is skipped, otherwise the callback would
    // dereference null.
    EXPECT_EQ(seen, (std::vector<int>{101, 330}));
    dictionary.Traversal(nullptr);

    EXPECT_TRUE(dictionary.DelObject(1));
    EXPECT_FALSE(dictionary.DelObject(1));
    EXPECT_EQ(dictionary.Objects().size(), 2u);

    CDictionary<int, Hidden> hidden;
    EXPECT_NE(hidden.NewObject(1), nullptr);
}

TEST(CStackTest, PushPopAndLimit)
{
    CStack<Item> stack;
    // Pushing null reports success but stores nothing.
    EXPECT_TRUE(stack.Push(nullptr));
    EXPECT_EQ(stack.Count(), 0);

    // Popping an empty stack makes a new object instead of returning null.
    auto made = stack.Pop();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(stack.Count(), 0);

    stack.SetLimit(2);
    EXPECT_TRUE(stack.Push(std::make_shared<Item>(Item{1})));
    EXPECT_TRUE(stack.Push(std::make_shared<Item>(Item{2})));
    EXPECT_FALSE(stack.Push(std::make_shared<Item>(Item{3})));
    // On a full stack even null is refused, so the limit is checked before the null case.
    EXPECT_FALSE(stack.Push(nullptr));

    std::vector<int> seen;
    stack.Traversal([&seen](const std::shared_ptr<Item>& object) { seen.push_back(object->value); });
    // Traversal runs from the top down and removes nothing, as the pops below show.
    EXPECT_EQ(seen, (std::vector<int>{2, 1}));
    stack.Traversal(nullptr);

    EXPECT_EQ(stack.Pop()->value, 2);
    EXPECT_EQ(stack.Pop()->value, 1);
    EXPECT_EQ(stack.Objects().size(), 0u);
}

TEST(CObjectPoolTest, KeepsUpToTheMaximumAndResetsEveryFreedObject)
{
    // The second argument, 1, is the most the pool keeps.
    CObjectPool<Poolable> pool(4, 1);
    auto first = pool.Obtain();
    auto second = pool.Obtain();
    ASSERT_NE(first, second);

    pool.Free(first);
    pool.Free(second);
    // Both objects are reset, although only the first finds room and the second is not kept.
    EXPECT_EQ(first->resets, 1);
    EXPECT_EQ(second->resets, 1);
    EXPECT_EQ(pool.Count(), 1);
    EXPECT_EQ(pool.Peak(), 1);

    EXPECT_EQ(pool.Obtain(), first);
    EXPECT_EQ(pool.Count(), 0);
    // Peak records the highest number held at once and does not fall when an object is taken out.
    EXPECT_EQ(pool.Peak(), 1);

    pool.Free(first);
    pool.Clear();
    EXPECT_EQ(pool.Count(), 0);
    // The test still holds `first`, so its address cannot be reused and a different pointer proves
    // that Clear dropped it.
    EXPECT_NE(pool.Obtain(), first);
}

TEST(CObjectPoolTest, FreeOfNullIsRefused)
{
    CObjectPool<Item> pool(0, 8);
    try {
        pool.Free(nullptr);
        // Without this line a Free that accepted null would pass unnoticed.
        FAIL() << "expected std::invalid_argument";
    } catch (const std::invalid_argument& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("obj cannot be null"), std::string::npos);
        EXPECT_NE(text.find("'obj'"), std::string::npos);
    }
    EXPECT_EQ(pool.Count(), 0);

    // A type that is not poolable is kept and not reset.
    pool.Free(std::make_shared<Item>(Item{5}));
    EXPECT_EQ(pool.Obtain()->value, 5);
}
