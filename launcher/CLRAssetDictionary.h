#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "launcher/CLRUpdateObject.h"

// A dictionary from record name to CLRUpdateObject that enumerates in insertion order, so that
// manifests are written back in the order they were read. Replacing a record keeps its place.
//
//   CLRAssetDictionary assets;
//   assets.TryAdd(record);                        // false: the name is present, the first one stays
//   for (const CLRUpdateObject& each : assets) {} // insertion order
class CLRAssetDictionary {
public:
    using const_iterator = std::vector<CLRUpdateObject>::const_iterator;

    std::size_t Count() const { return m_records.size(); }
    bool Empty() const { return m_records.empty(); }
    bool ContainsKey(std::string_view name) const { return m_index.find(name) != m_index.end(); }

    // The record under name, or null. The pointer is valid until the dictionary changes.
    const CLRUpdateObject* Find(std::string_view name) const
    {
        const auto found = m_index.find(name);
        return found != m_index.end() ? &m_records[found->second] : nullptr;
    }

    // Adds the record at the end unless its name is present.
    bool TryAdd(CLRUpdateObject record)
    {
        const auto [slot, added] = m_index.try_emplace(record.name, m_records.size());
        if (added) {
            m_records.push_back(std::move(record));
        }
        return added;
    }

    // Stores the record under its name: in place when present, else at the end.
    void Set(CLRUpdateObject record)
    {
        const auto [slot, added] = m_index.try_emplace(record.name, m_records.size());
        if (added) {
            m_records.push_back(std::move(record));
        } else {
            m_records[slot->second] = std::move(record);
        }
    }

    // The others keep their order.
    bool Remove(std::string_view name)
    {
        const auto found = m_index.find(name);
        if (found == m_index.end()) {
            return false;
        }
        const std::size_t position = found->second;
        m_index.erase(found);
        m_records.erase(m_records.begin() + static_cast<std::ptrdiff_t>(position));
        for (std::size_t later = position; later < m_records.size(); ++later) {
            m_index[m_records[later].name] = later;
        }
        return true;
    }

    void Clear()
    {
        m_records.clear();
        m_index.clear();
    }

    void Reserve(std::size_t count)
    {
        m_records.reserve(count);
        m_index.reserve(count);
    }

    const_iterator begin() const { return m_records.begin(); }
    const_iterator end() const { return m_records.end(); }
    const std::vector<CLRUpdateObject>& Records() const { return m_records; }

    // Same records in the same order.
    bool operator==(const CLRAssetDictionary& other) const { return m_records == other.m_records; }

private:
    // Lets a name be looked up as a string_view without building a std::string.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };

    std::vector<CLRUpdateObject> m_records;
    std::unordered_map<std::string, std::size_t, NameHash, std::equal_to<>> m_index;
};
