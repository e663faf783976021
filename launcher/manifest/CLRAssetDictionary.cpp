/*
 * Keeps records in a vector in insertion order and finds them by name through a hash table of
 * 64-bit slots that hold positions in that vector. Hash and Probe locate a slot; TryAdd and Set
 * call Grow first, then probe, then store. A record's position is repeated in its slot, so a
 * change to one must be matched in the other, which is what Remove does.
 */
#include "launcher/manifest/CLRAssetDictionary.h"

#include <functional>

namespace {

std::uint32_t HashOf(std::uint64_t slot)
{
    return static_cast<std::uint32_t>(slot >> 32);
}
std::uint32_t PositionOf(std::uint64_t slot)
{
    return static_cast<std::uint32_t>(slot);
}
// Hash 0x12 at position 5 gives 0x0000001200000005.
std::uint64_t SlotOf(std::uint32_t hash, std::size_t position)
{
    return (static_cast<std::uint64_t>(hash) << 32) | static_cast<std::uint32_t>(position);
}

// Places every filled slot of `from` into the empty table `to`, by its stored hash.
void Place(const std::vector<std::uint64_t>& from, std::vector<std::uint64_t>& to, std::uint64_t emptySlot)
{
    // The size is a power of two, so the mask replaces a remainder: with 16 slots, hash 0x23
    // starts at slot 3.
    const std::size_t mask = to.size() - 1;
    for (const std::uint64_t entry : from) {
        if (entry == emptySlot) {
            continue;
        }
        std::size_t slot = HashOf(entry) & mask;
        while (to[slot] != emptySlot) {
            slot = (slot + 1) & mask;
        }
        to[slot] = entry;
    }
}

}  // namespace

std::uint32_t CLRAssetDictionary::Hash(std::string_view name)
{
    // The low half picks the slot; folding in the high half keeps every bit of the hash in play.
    const std::size_t hash = std::hash<std::string_view>{}(name);
    return static_cast<std::uint32_t>(hash ^ (static_cast<std::uint64_t>(hash) >> 32));
}

// Walks on from the home slot, wrapping at the end, until it meets the name or a gap. The table
// must not be empty, and Grow's limit of half full guarantees a gap that ends the loop.
std::size_t CLRAssetDictionary::Probe(std::string_view name, std::uint32_t hash) const
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    for (;;) {
        const std::uint64_t entry = m_slots[slot];
        if (entry == EMPTY_SLOT || (HashOf(entry) == hash && m_records[PositionOf(entry)].name == name)) {
            return slot;
        }
        slot = (slot + 1) & mask;
    }
}

void CLRAssetDictionary::Grow(std::size_t minimumRecords)
{
    // At most half full keeps probe runs short.
    if (m_slots.size() >= minimumRecords * 2 && !m_slots.empty()) {
        return;
    }
    // Nine records need 18 slots, so 16 doubles to 32.
    std::size_t size = 16;
    while (size < minimumRecords * 2) {
        size *= 2;
    }
    if (size > m_slots.size()) {
        Rebuild(size);
    }
}

void CLRAssetDictionary::Rebuild(std::size_t slotCount)
{
    std::vector<std::uint64_t> slots(slotCount, EMPTY_SLOT);
    Place(m_slots, slots, EMPTY_SLOT);
    m_slots = std::move(slots);
}

const CLRUpdateObject* CLRAssetDictionary::Find(std::string_view name) const
{
    // Also covers a table without slots, where Probe's mask would wrap around.
    if (m_records.empty()) {
        return nullptr;
    }
    const std::uint64_t entry = m_slots[Probe(name, Hash(name))];
    return entry == EMPTY_SLOT ? nullptr : &m_records[PositionOf(entry)];
}

bool CLRAssetDictionary::TryAdd(CLRUpdateObject record)
{
    // Before the probe, because a rebuild moves the slots and would make the found index stale.
    Grow(m_records.size() + 1);
    const std::uint32_t hash = Hash(record.name);
    const std::size_t slot = Probe(record.name, hash);
    if (m_slots[slot] != EMPTY_SLOT) {
        return false;
    }
    m_slots[slot] = SlotOf(hash, m_records.size());
    m_records.push_back(std::move(record));
    return true;
}

void CLRAssetDictionary::Set(CLRUpdateObject record)
{
    Grow(m_records.size() + 1);
    const std::uint32_t hash = Hash(record.name);
    const std::size_t slot = Probe(record.name, hash);
    if (m_slots[slot] != EMPTY_SLOT) {
        m_records[PositionOf(m_slots[slot])] = std::move(record);
        return;
    }
    m_slots[slot] = SlotOf(hash, m_records.size());
    m_records.push_back(std::move(record));
}

bool CLRAssetDictionary::Remove(std::string_view name)
{
    if (m_records.empty()) {
        return false;
    }
    // Looked up before the erase, because name may be a view into the record being removed.
    const std::size_t found = Probe(name, Hash(name));
    const std::uint64_t entry = m_slots[found];
    if (entry == EMPTY_SLOT) {
        return false;
    }
    const std::uint32_t position = PositionOf(entry);
    m_records.erase(m_records.begin() + position);
    // The later records moved down by one; the table is placed anew without the removed slot.
    m_slots[found] = EMPTY_SLOT;
    // With position 2 removed, positions 3 and 4 become 2 and 3.
    for (std::uint64_t& each : m_slots) {
        if (each != EMPTY_SLOT && PositionOf(each) > position) {
            each = SlotOf(HashOf(each), PositionOf(each) - 1);
        }
    }
    // Just emptying the slot would leave a gap in a probe run, and names stored past it would no
    // longer be found.
    Rebuild(m_slots.size());
    return true;
}

void CLRAssetDictionary::Clear()
{
    m_records.clear();
    m_slots.clear();
}

void CLRAssetDictionary::Reserve(std::size_t count)
{
    m_records.reserve(count);
    Grow(count);
}
