#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace CSLib::Utility {

// A thin list whose index operations report bad indexes by result instead of failing.
//
//   CCollectionContainerListType<int> list;
//   list.Add(3); list.Add(1); list.Sort([](int a, int b) { return a - b; });  // 1, 3
//   for (int item : list) { ... }
//
// Removing: Remove(index) takes out the item at an index. Remove(value) takes out the first
// equal item; for an int list a plain Remove(x) means the index, so use RemoveValue(x) there
// (RemoveValue works for every ValueType).
template <typename ValueType>
class CCollectionContainerListType {
public:
    // Enumeration visits index 0, 1, ... while the index is below the current Count, so items
    // added or removed during a walk never make it read outside the list.
    template <typename Owner, typename Reference>
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = ValueType;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Iterator(Owner* owner, int index) : m_owner(owner), m_index(index) {}

        Reference operator*() const { return m_owner->m_ObjectList[static_cast<std::size_t>(m_index)]; }
        Iterator& operator++()
        {
            ++m_index;
            return *this;
        }
        void operator++(int) { ++m_index; }

        // Any iterator compares equal to the end once its index has reached the current Count.
        friend bool operator==(const Iterator& left, const Iterator& right)
        {
            return left.AtEnd() && right.AtEnd() ? true
                                                 : left.m_owner == right.m_owner && left.m_index == right.m_index;
        }

    private:
        bool AtEnd() const { return m_owner == nullptr || m_index >= m_owner->Count(); }

        Owner* m_owner = nullptr;
        int m_index = 0;
    };

    using iterator = Iterator<CCollectionContainerListType, ValueType&>;
    using const_iterator = Iterator<const CCollectionContainerListType, const ValueType&>;

    CCollectionContainerListType() = default;
    virtual ~CCollectionContainerListType() = default;
    CCollectionContainerListType(const CCollectionContainerListType&) = default;
    CCollectionContainerListType& operator=(const CCollectionContainerListType&) = default;
    CCollectionContainerListType(CCollectionContainerListType&&) noexcept = default;
    CCollectionContainerListType& operator=(CCollectionContainerListType&&) noexcept = default;

    int Count() const { return static_cast<int>(m_ObjectList.size()); }

    // The item at index, or the default value outside 0 ... Count - 1.
    ValueType Get(int index) const
    {
        return InRange(index) ? m_ObjectList[static_cast<std::size_t>(index)] : ValueType{};
    }
    ValueType operator[](int index) const { return Get(index); }

    // Replaces the item at index; an index outside 0 ... Count - 1 is ignored.
    void Set(int index, ValueType value)
    {
        if (InRange(index)) {
            m_ObjectList[static_cast<std::size_t>(index)] = std::move(value);
        }
    }

    // The list always exists in this form, so there is nothing to create; kept for callers that
    // initialise a container after reading it back.
    void Init() {}

    void Add(ValueType value) { m_ObjectList.push_back(std::move(value)); }

    // Inserts before index; false (and nothing inserted) for an index outside 0 ... Count.
    bool Insert(int index, ValueType value)
    {
        if (index < 0 || index > Count()) {
            return false;
        }
        m_ObjectList.insert(m_ObjectList.begin() + index, std::move(value));
        return true;
    }

    void AddRange(const CCollectionContainerListType& collection)
    {
        // Copy first: appending a list to itself must not read the vector while it grows.
        std::vector<ValueType> items = collection.m_ObjectList;
        m_ObjectList.insert(m_ObjectList.end(), std::make_move_iterator(items.begin()),
                            std::make_move_iterator(items.end()));
    }

    // Removes the item at index; an index outside 0 ... Count - 1 is ignored.
    void Remove(int index)
    {
        if (InRange(index)) {
            m_ObjectList.erase(m_ObjectList.begin() + index);
        }
    }

    // Removes the first item equal to value; false when there is none.
    bool Remove(const ValueType& value) requires(!std::is_same_v<std::remove_cv_t<ValueType>, int>)
    {
        return RemoveValue(value);
    }

    bool RemoveValue(const ValueType& value)
    {
        auto found = std::find(m_ObjectList.begin(), m_ObjectList.end(), value);
        if (found == m_ObjectList.end()) {
            return false;
        }
        m_ObjectList.erase(found);
        return true;
    }

    void Clear() { m_ObjectList.clear(); }

    // comparison(a, b) answers < 0 when a goes first (an int), or true when a goes first (a
    // bool). Equal items keep their order, which an unordered sort would allow as well.
    template <typename Comparison>
    void Sort(Comparison comparison)
    {
        std::stable_sort(
            m_ObjectList.begin(), m_ObjectList.end(), [&comparison](const ValueType& a, const ValueType& b) {
                if constexpr (std::is_same_v<std::invoke_result_t<Comparison&, const ValueType&, const ValueType&>,
                                             bool>) {
                    return comparison(a, b);
                } else {
                    return comparison(a, b) < 0;
                }
            });
    }

    // Exchanges two items when both indexes are valid and differ; otherwise nothing.
    void Swaq(int first, int second)
    {
        if (InRange(first) && InRange(second) && first != second) {
            std::swap(m_ObjectList[static_cast<std::size_t>(first)], m_ObjectList[static_cast<std::size_t>(second)]);
        }
    }

    std::vector<ValueType>& ObjectList() { return m_ObjectList; }
    const std::vector<ValueType>& ObjectList() const { return m_ObjectList; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, Count()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, Count()); }

private:
    bool InRange(int index) const { return index >= 0 && index < Count(); }

    std::vector<ValueType> m_ObjectList;
};

}  // namespace CSLib::Utility
