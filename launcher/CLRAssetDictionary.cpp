/*
 * Keeps update records in the order they were added and finds them by name through a hash table
 * with linear probing. The slots hold positions into the record list, and a parallel list holds
 * each record's hash. Adding grows the table before probing, which guarantees the free slot that
 * ends a probe. Removal rebuilds the table because positions shift.
 */
#include "launcher/CLRAssetDictionary.h"

#include <functional>

std::size_t CLRAssetDictionary::Hash(std::string_view name) { return std::hash<std::string_view>{}(name); }

// Returns the slot that holds the name, or the empty slot where it would go. The table must not be
// empty and its size must be a power of two: with 16 slots, hash 37 starts at 37 & 15 = 5.
std::size_t CLRAssetDictionary::Probe(std::string_view name, std::size_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    for (;;) {
        const std::uint32_t position = m_slots[slot];
        if (position == EMPTY_SLOT || (m_hashes[position] == hash && m_records[position].name == name)) {
            return slot;
        }
        slot = (slot + 1) & mask;
    }
}

// Sizes double from 16, so 9 records need 32 slots. Rebuilding reuses the stored hashes and
// compares no names, as the records are already unique.
void CLRAssetDictionary::Grow(std::size_t minimumRecords)
{
    // At most half full keeps probe runs short.
    std::size_t size = 16;
    while (size < minimumRecords * 2) {
        size *= 2;
    }
    if (size <= m_slots.size()) {
        return;
    }
    m_slots.assign(size, EMPTY_SLOT);
    const std::size_t mask = size - 1;
    for (std::size_t position = 0; position < m_records.size(); ++position) {
        std::size_t slot = m_hashes[position] & mask;
        while (m_slots[slot] != EMPTY_SLOT) {
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = static_cast<std::uint32_t>(position);
    }
}

const CLRUpdateObject* CLRAssetDictionary::Find(std::string_view name) const
{
    // Without records the table may have no slots at all, and Probe could not run.
    if (m_records.empty()) {
        return nullptr;
    }
    const std::uint32_t position = m_slots[Probe(name, Hash(name))];
    return position == EMPTY_SLOT ? nullptr : &m_records[position];
}

bool CLRAssetDictionary::TryAdd(CLRUpdateObject record)
{
    // Growing may move every slot, so it has to come before the probe.
    Grow(m_records.size() + 1);
    const std::size_t hash = Hash(record.name);
    const std::size_t slot = Probe(record.name, hash);
    if (m_slots[slot] != EMPTY_SLOT) {
        return false;
    }
    m_slots[slot] = static_cast<std::uint32_t>(m_records.size());
    m_records.push_back(std::move(record));
    m_hashes.push_back(hash);
    return true;
}

void CLRAssetDictionary::Set(CLRUpdateObject record)
{
    Grow(m_records.size() + 1);
    const std::size_t hash = Hash(record.name);
    const std::size_t slot = Probe(record.name, hash);
    if (m_slots[slot] != EMPTY_SLOT) {
        // The name is the same, so the slot and stored hash stay right and the record keeps its
        // place.
        m_records[m_slots[slot]] = std::move(record);
        return;
    }
    m_slots[slot] = static_cast<std::uint32_t>(m_records.size());
    m_records.push_back(std::move(record));
    m_hashes.push_back(hash);
}

bool CLRAssetDictionary::Remove(std::string_view name)
{
    if (m_records.empty()) {
        return false;
    }
    const std::uint32_t position = m_slots[Probe(name, Hash(name))];
    if (position == EMPTY_SLOT) {
        return false;
    }
    // Later records move down by one, which makes their slots wrong; hence the full rebuild.
    m_records.erase(m_records.begin() + position);
    m_hashes.erase(m_hashes.begin() + position);
    const std::size_t size = m_slots.size();
    m_slots.clear();
    // Half the old size gives the same size again: 32 slots ask for 16 records, which need 32. The
    // slots were cleared first, or Grow would return early.
    Grow(size / 2);
    return true;
}

void CLRAssetDictionary::Clear()
{
    m_records.clear();
    m_hashes.clear();
    m_slots.clear();
}

void CLRAssetDictionary::Reserve(std::size_t count)
{
    m_records.reserve(count);
    m_hashes.reserve(count);
    // Reserving 100 records makes 256 slots, so adding up to that many causes no rebuild.
    Grow(count);
}
