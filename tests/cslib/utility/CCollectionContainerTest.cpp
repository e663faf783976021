/*
 * Checks the list, set and dictionary containers, which answer bad input with a result and not an
 * exception: an index outside the list or a missing key gives the default value, and a duplicate
 * gives ERETURN_EXIST. List and set keep insertion order, while the dictionary yields its keys
 * sorted. List iterators and the dictionary's key and value views follow the live container, so
 * later changes show up in them. MakeList and Items convert between lists and plain values for the
 * comparisons.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cslib/utility/CCollectionContainerDictionaryType.h"
#include "cslib/utility/CCollectionContainerListType.h"
#include "cslib/utility/CCollectionContainerSetType.h"

using namespace CSLib::Utility;

namespace {

CCollectionContainerListType<int> MakeList(std::initializer_list<int> items)
{
    CCollectionContainerListType<int> list;
    for (int item : items) {
        list.Add(item);
    }
    return list;
}

// Walks a const list, so the read-only iterators are covered as well.
std::vector<int> Items(const CCollectionContainerListType<int>& list)
{
    std::vector<int> items;
    for (int item : list) {
        items.push_back(item);
    }
    return items;
}

}  // namespace

TEST(CCollectionContainerListTypeTest, IndexesOutsideTheListAreHandledByResult)
{
    struct Case {
        int index;
        bool inside;
    };
    const Case cases[] = {{-1, false}, {0, true}, {2, true}, {3, false}, {1000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        CCollectionContainerListType<int> list = MakeList({10, 20, 30});
        // Index 2 holds 10 * 3 = 30. Outside the list the result is 0, the default for int.
        EXPECT_EQ(list.Get(c.index), c.inside ? 10 * (c.index + 1) : 0);
        EXPECT_EQ(list[c.index], list.Get(c.index));

        list.Set(c.index, 99);
        EXPECT_EQ(list.Get(c.index), c.inside ? 99 : 0);
        // Setting outside the list is ignored; it does not extend the list.
        EXPECT_EQ(list.Count(), 3);

        list.Remove(c.index);
        EXPECT_EQ(list.Count(), c.inside ? 2 : 3);
    }

    CCollectionContainerListType<std::string> names;
    EXPECT_EQ(names.Get(0), "");
}

TEST(CCollectionContainerListTypeTest, InsertAcceptsZeroToCount)
{
    CCollectionContainerListType<int> list = MakeList({1, 2});
    EXPECT_TRUE(list.Insert(0, 0));
    // The first insert raised the count to 3, so index 3 equals the count and appends. With four
    // items, index 5 below is one too far.
    EXPECT_TRUE(list.Insert(3, 3));
    EXPECT_FALSE(list.Insert(5, 5));
    EXPECT_FALSE(list.Insert(-1, 5));
    EXPECT_EQ(Items(list), (std::vector<int>{0, 1, 2, 3}));
}

TEST(CCollectionContainerListTypeTest, RemovingByValueTakesTheFirstEqualItem)
{
    CCollectionContainerListType<std::string> names;
    for (const char* name : {"a", "b", "a"}) {
        names.Add(name);
    }
    EXPECT_TRUE(names.Remove(std::string("a")));
    EXPECT_FALSE(names.Remove(std::string("z")));
    EXPECT_EQ(names.ObjectList(), (std::vector<std::string>{"b", "a"}));

    // For an int list, Remove(x) is the index form and RemoveValue the value form.
    CCollectionContainerListType<int> list = MakeList({5, 0, 5});
    // Removes the 5 at index 0 and not the item whose value is 0, as the remaining {0, 5} shows.
    list.Remove(0);
    EXPECT_EQ(Items(list), (std::vector<int>{0, 5}));
    EXPECT_TRUE(list.RemoveValue(5));
    EXPECT_EQ(Items(list), (std::vector<int>{0}));
}

TEST(CCollectionContainerListTypeTest, AddRangeSortSwaqAndClear)
{
    CCollectionContainerListType<int> list = MakeList({3, 1});
    list.AddRange(MakeList({2}));
    // Appending a list to itself must add the three items it held at the start, even though the
    // list grows meanwhile.
    list.AddRange(list);
    EXPECT_EQ(Items(list), (std::vector<int>{3, 1, 2, 3, 1, 2}));

    // An int result is a three-way comparison: negative puts a first. The bool result used below
    // means "a goes before b", so a > b sorts in descending order.
    list.Sort([](int a, int b) { return a - b; });
    EXPECT_EQ(Items(list), (std::vector<int>{1, 1, 2, 2, 3, 3}));
    list.Sort([](int a, int b) { return a > b; });
    EXPECT_EQ(Items(list), (std::vector<int>{3, 3, 2, 2, 1, 1}));

    list.Swaq(0, 5);
    EXPECT_EQ(Items(list), (std::vector<int>{1, 3, 2, 2, 1, 3}));
    // The same index twice, a negative index and an index equal to the count of 6 all leave the
    // list unchanged.
    for (auto [first, second] : std::vector<std::pair<int, int>>{{0, 0}, {-1, 2}, {0, 6}}) {
        list.Swaq(first, second);
    }
    EXPECT_EQ(Items(list), (std::vector<int>{1, 3, 2, 2, 1, 3}));

    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    list.Init();
    EXPECT_EQ(list.Count(), 0);
}

TEST(CCollectionContainerListTypeTest, EnumerationFollowsTheCurrentCount)
{
    CCollectionContainerListType<int> list = MakeList({1, 2, 3, 4});
    std::vector<int> seen;
    // The list is changed while it is walked, which works because the end is judged by the current
    // count. The 4 goes during the first step, leaving {1, 2, 3}, and the 9 added in the second
    // step is visited last.
    for (int item : list) {
        seen.push_back(item);
        if (item == 1) {
            list.Remove(3);  // the walk stops before the removed last index
        }
        if (item == 2) {
            list.Add(9);  // and sees items added during it
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 9}));

    // Iterating by reference writes straight into the stored items.
    for (int& item : list) {
        item *= 10;
    }
    EXPECT_EQ(Items(list), (std::vector<int>{10, 20, 30, 90}));
}

TEST(CCollectionContainerSetTypeTest, KeepsInsertionOrderAndReportsDuplicates)
{
    CCollectionContainerSetType<std::string> set;
    EXPECT_EQ(set.Add("b"), ERETURN_SUCCESS);
    EXPECT_EQ(set.Add("a"), ERETURN_SUCCESS);
    EXPECT_EQ(set.Add("b"), ERETURN_EXIST);
    EXPECT_EQ(set.Sets(), (std::vector<std::string>{"b", "a"}));
    EXPECT_TRUE(set.Contains("a"));
    EXPECT_TRUE(set.Remove("a"));
    EXPECT_FALSE(set.Remove("a"));
    EXPECT_EQ(set.Count(), 1);

    CCollectionContainerSetType<std::string> dest;
    dest.Add("z");
    dest.Add("b");
    set.Add("c");
    // Copy adds to the destination without clearing it: "z" stays first, "b" is already there and
    // keeps its place, and "c" is appended.
    set.Copy(dest);
    EXPECT_EQ(dest.Sets(), (std::vector<std::string>{"z", "b", "c"}));

    set.Clear();
    EXPECT_EQ(set.Count(), 0);
}

TEST(CCollectionContainerDictionaryTypeTest, AddKeepsTheOldValueSetReplacesIt)
{
    CCollectionContainerDictionaryType<std::string, int> dictionary;
    EXPECT_EQ(dictionary.Add("a", 1), ERETURN_SUCCESS);
    EXPECT_EQ(dictionary.Add("a", 2), ERETURN_EXIST);
    // Pins the numeric values as well: 2 for an existing key here, and 0 for success below.
    EXPECT_EQ(static_cast<int>(dictionary.Add("a", 2)), 2);
    EXPECT_EQ(dictionary.Get("a"), 1);
    EXPECT_EQ(dictionary.Set("a", 3), ERETURN_SUCCESS);
    EXPECT_EQ(static_cast<int>(dictionary.Set("b", 4)), 0);
    EXPECT_EQ(dictionary.Get("a"), 3);
    // A missing key looks the same as a stored 0; ContainsKey tells them apart.
    EXPECT_EQ(dictionary.Get("missing"), 0);
    EXPECT_TRUE(dictionary.ContainsKey("b"));
    EXPECT_TRUE(dictionary.Remove("b"));
    EXPECT_FALSE(dictionary.Remove("b"));
    EXPECT_EQ(dictionary.Count(), 1);
}

TEST(CCollectionContainerDictionaryTypeTest, CopyKeysAndLiveViews)
{
    CCollectionContainerDictionaryType<std::string, int> dictionary;
    dictionary.Add("b", 2);
    dictionary.Add("a", 1);

    // The views are taken before "c" is added, yet must show it afterwards.
    auto keys = dictionary.Keys();
    auto values = dictionary.Values();
    dictionary.Add("c", 3);
    EXPECT_EQ(keys.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()), (std::vector<std::string>{"a", "b", "c"}));
    for (int& value : values) {
        value *= 10;
    }
    EXPECT_EQ(dictionary.Get("c"), 30);

    EXPECT_EQ(dictionary.GetKeysCopy(), (std::vector<std::string>{"a", "b", "c"}));
    std::vector<std::string> big(4, "x");
    // A larger target is filled from the front and its remaining places stay untouched.
    EXPECT_TRUE(dictionary.GetKeysCopy(std::span<std::string>(big)));
    EXPECT_EQ(big, (std::vector<std::string>{"a", "b", "c", "x"}));
    std::vector<std::string> small(2, "x");
    // Two places cannot hold three keys, so the call fails before writing anything.
    EXPECT_FALSE(dictionary.GetKeysCopy(std::span<std::string>(small)));
    EXPECT_EQ(small, (std::vector<std::string>{"x", "x"}));

    CCollectionContainerDictionaryType<std::string, int> dest;
    dest.Add("a", 5);
    dest.Add("z", 26);
    // Existing keys are overwritten here, as with Set and unlike Add: "a" changes from 5 to 10.
    // "z" is kept, which makes four entries.
    dictionary.Copy(dest);
    EXPECT_EQ(dest.Count(), 4);
    EXPECT_EQ(dest.Get("a"), 10);
    EXPECT_EQ(dest.Get("z"), 26);

    dictionary.Clear();
    EXPECT_TRUE(keys.empty());
}
