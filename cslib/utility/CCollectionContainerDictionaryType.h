#pragma once

#include <cstddef>
#include <iterator>
#include <map>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

#include "cslib/utility/ERETURN_CODE.h"

namespace CSLib::Utility {

// A thin map with result codes. Entries are kept in key order.
//
//   CCollectionContainerDictionaryType<std::string, int> counts;
//   counts.Add("a", 1);              // ERETURN_SUCCESS; a second Add("a", 2) gives ERETURN_EXIST
//   for (const std::string& key : counts.Keys()) { ... }
//
// Keys() and Values() are live views: they show the entries as they are when walked, and they
// must not be walked while entries are added or removed.
template <typename KeyType, typename ValueType>
class CCollectionContainerDictionaryType {
public:
    using MapType = std::map<KeyType, ValueType>;

    CCollectionContainerDictionaryType() = default;
    virtual ~CCollectionContainerDictionaryType() = default;
    CCollectionContainerDictionaryType(const CCollectionContainerDictionaryType&) = default;
    CCollectionContainerDictionaryType& operator=(const CCollectionContainerDictionaryType&) = default;
    CCollectionContainerDictionaryType(CCollectionContainerDictionaryType&&) noexcept = default;
    CCollectionContainerDictionaryType& operator=(CCollectionContainerDictionaryType&&) noexcept = default;

    // ERETURN_EXIST (nothing changes) when the key is present; otherwise stored.
    ERETURN_CODE Add(const KeyType& key, ValueType value)
    {
        return m_ObjectList.try_emplace(key, std::move(value)).second ? ERETURN_SUCCESS : ERETURN_EXIST;
    }

    // Stores or replaces.
    ERETURN_CODE Set(const KeyType& key, ValueType value)
    {
        m_ObjectList.insert_or_assign(key, std::move(value));
        return ERETURN_SUCCESS;
    }

    bool Remove(const KeyType& key) { return m_ObjectList.erase(key) > 0; }

    bool ContainsKey(const KeyType& key) const { return m_ObjectList.find(key) != m_ObjectList.end(); }

    // The value under key, or the default value when absent.
    ValueType Get(const KeyType& key) const
    {
        auto found = m_ObjectList.find(key);
        return found != m_ObjectList.end() ? found->second : ValueType{};
    }

    // The stored value itself, or null when absent (for callers that change it in place).
    ValueType* Find(const KeyType& key)
    {
        auto found = m_ObjectList.find(key);
        return found != m_ObjectList.end() ? &found->second : nullptr;
    }
    const ValueType* Find(const KeyType& key) const
    {
        auto found = m_ObjectList.find(key);
        return found != m_ObjectList.end() ? &found->second : nullptr;
    }

    virtual void Clear() { m_ObjectList.clear(); }

    // Sets every entry into destObjectList; its other entries stay.
    void Copy(CCollectionContainerDictionaryType& destObjectList) const
    {
        if (&destObjectList == this) {
            return;
        }
        for (const auto& [key, value] : m_ObjectList) {
            destObjectList.Set(key, value);
        }
    }

    // A new array of Count keys.
    std::vector<KeyType> GetKeysCopy() const
    {
        std::vector<KeyType> keys;
        keys.reserve(m_ObjectList.size());
        for (const auto& entry : m_ObjectList) {
            keys.push_back(entry.first);
        }
        return keys;
    }

    // Copies the keys into array from index 0; false (array unchanged) when it is too small.
    bool GetKeysCopy(std::span<KeyType> array) const
    {
        if (array.size() < m_ObjectList.size()) {
            return false;
        }
        std::size_t index = 0;
        for (const auto& entry : m_ObjectList) {
            array[index++] = entry.first;
        }
        return true;
    }

    int Count() const { return static_cast<int>(m_ObjectList.size()); }

    // A live view of one side of the entries (keys or values), walked in key order.
    template <typename Map, bool IsKey>
    class View {
    public:
        using MapIterator = decltype(std::declval<Map&>().begin());
        using Reference = std::conditional_t<IsKey, const KeyType&,
                                             std::conditional_t<std::is_const_v<Map>, const ValueType&, ValueType&>>;

        class Iterator {
        public:
            using iterator_category = std::forward_iterator_tag;
            using value_type = std::conditional_t<IsKey, KeyType, ValueType>;
            using difference_type = std::ptrdiff_t;
            using reference = Reference;

            Iterator() = default;
            explicit Iterator(MapIterator position) : m_position(position) {}
            Reference operator*() const
            {
                if constexpr (IsKey) {
                    return m_position->first;
                } else {
                    return m_position->second;
                }
            }
            Iterator& operator++()
            {
                ++m_position;
                return *this;
            }
            Iterator operator++(int)
            {
                Iterator before = *this;
                ++m_position;
                return before;
            }
            bool operator==(const Iterator&) const = default;

        private:
            MapIterator m_position{};
        };

        explicit View(Map& map) : m_map(&map) {}
        Iterator begin() const { return Iterator(m_map->begin()); }
        Iterator end() const { return Iterator(m_map->end()); }
        std::size_t size() const { return m_map->size(); }
        bool empty() const { return m_map->empty(); }

    private:
        Map* m_map;
    };

    View<const MapType, true> Keys() const { return View<const MapType, true>(m_ObjectList); }
    View<MapType, false> Values() { return View<MapType, false>(m_ObjectList); }
    View<const MapType, false> Values() const { return View<const MapType, false>(m_ObjectList); }

    MapType& ObjectList() { return m_ObjectList; }
    const MapType& ObjectList() const { return m_ObjectList; }

private:
    MapType m_ObjectList;
};

}  // namespace CSLib::Utility
