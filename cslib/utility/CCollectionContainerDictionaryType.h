#pragma once

#include <algorithm>
#include <map>
#include <optional>
#include <ranges>
#include <span>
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

    auto Keys() const { return std::views::keys(m_ObjectList); }
    auto Values() { return std::views::values(m_ObjectList); }
    auto Values() const { return std::views::values(m_ObjectList); }

    MapType& ObjectList() { return m_ObjectList; }
    const MapType& ObjectList() const { return m_ObjectList; }

private:
    MapType m_ObjectList;
};

}  // namespace CSLib::Utility
