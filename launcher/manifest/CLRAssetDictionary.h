#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/manifest/CLRUpdateObject.h"

// A dictionary from record name to CLRUpdateObject that enumerates in insertion order, so that
// manifests are written back in the order they were read. Replacing a record keeps its place.
//
//   CLRAssetDictionary assets;
//   assets.TryAdd(record);                        // false: the name is present, the first one stays
//   for (const CLRUpdateObject& each : assets) {} // insertion order
//
// The records sit in one vector; the index is an open-addressing table of positions into it,
// so a name is stored once and a manifest of 100,000 lines costs no allocation per entry beyond
// the record's own texts. Remove rebuilds the index (the downloader removes rarely).
class CLRAssetDictionary {
public:
    using const_iterator = std::vector<CLRUpdateObject>::const_iterator;

    std::size_t Count() const { return m_records.size(); }
    bool Empty() const { return m_records.empty(); }
    bool ContainsKey(std::string_view name) const { return Find(name) != nullptr; }

    // The record under name, or null. The pointer is valid until the dictionary changes.
    const CLRUpdateObject* Find(std::string_view name) const;
    // Adds the record at the end unless its name is present.
    bool TryAdd(CLRUpdateObject record);
    // Stores the record under its name: in place when present, else at the end.
    void Set(CLRUpdateObject record);
    // The others keep their order.
    bool Remove(std::string_view name);
    void Clear();
    void Reserve(std::size_t count);

    const_iterator begin() const { return m_records.begin(); }
    const_iterator end() const { return m_records.end(); }
    const std::vector<CLRUpdateObject>& Records() const { return m_records; }

    // Same records in the same order.
    bool operator==(const CLRAssetDictionary& other) const { return m_records == other.m_records; }

private:
    static constexpr std::uint64_t EMPTY_SLOT = ~std::uint64_t{0};

    static std::uint32_t Hash(std::string_view name);
    // The slot holding name, or the empty slot where it would go.
    std::size_t Probe(std::string_view name, std::uint32_t hash) const;
    void Grow(std::size_t minimumRecords);
    void Rebuild(std::size_t slotCount);

    std::vector<CLRUpdateObject> m_records;
    // Each slot holds a record's name hash (high half) and position (low half): a probe compares
    // hashes without touching the records, and growing never hashes names again. The size is a
    // power of two.
    std::vector<std::uint64_t> m_slots;
};
