#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>

namespace CSLib::Utility {

// An id allocator over [m_startID, m_endID) that remembers which ids are in use and the object
// each one stands for. The range arithmetic is supplied by a derived class through five hooks
// (see CUniqueIDU32); the base itself implements none of them.
//
//   CUniqueIDU32 ids;
//   std::uint32_t id = ids.AllocID(std::any(&session));   // 2 first, then 3, ...
//   ids.RecycleID(id);
//
// Objects are std::any values; an empty std::any is "no object", so an id stored with one counts
// as free. A constructor cannot reach a derived class's hooks, so a derived class constructs the
// base with DeferInit and calls its own _Init() in its constructor; the public constructor of the
// base calls the base's _Init(), which raises "没有实现 _Init 操作".
template <typename UniqueIDType>
class CUniqueID {
public:
    // Called for every entry by Traversal; false stops the walk.
    using DTraversalAllObject = std::function<bool(UniqueIDType id, const std::any& data)>;

    CUniqueID() { _Init(); }
    virtual ~CUniqueID() = default;
    CUniqueID(const CUniqueID&) = delete;
    CUniqueID& operator=(const CUniqueID&) = delete;

    // Moves the range to [startID, endID) when startID is below endID; otherwise nothing changes.
    // Ids in use stay in use.
    void Init(UniqueIDType startID, UniqueIDType endID)
    {
        std::lock_guard<std::mutex> lock(m_hashTableLock);
        if (_Compare(startID, endID) < 0) {
            m_startID = startID;
            m_allocID = startID;
            m_endID = endID;
        }
    }

    UniqueIDType InvalidID() const { return m_endID; }

    bool IsValidID(UniqueIDType id) { return _Compare(m_startID, id) <= 0 && _Compare(id, m_endID) < 0; }

    // The object stored under id; an empty std::any when there is none.
    std::any GetObjectByID(UniqueIDType id)
    {
        std::lock_guard<std::mutex> lock(m_hashTableLock);
        auto found = m_hashTable.find(id);
        return found != m_hashTable.end() ? found->second : std::any();
    }

    // Allocates an id that stands for itself.
    UniqueIDType AllocID() { return Allocate(nullptr); }

    // Allocates an id that stands for tmpData.
    UniqueIDType AllocID(std::any tmpData) { return Allocate(&tmpData); }

    void RecycleID(UniqueIDType id)
    {
        std::lock_guard<std::mutex> lock(m_hashTableLock);
        if (IsValidID(id)) {
            m_hashTable.erase(id);
        }
    }

    // Walks the entries in id order without the lock: it must not run while another thread
    // allocates or recycles, and traversalFun must not allocate or recycle ids of this allocator.
    void Traversal(const DTraversalAllObject& traversalFun)
    {
        if (!traversalFun) {
            return;
        }
        for (const auto& [id, data] : m_hashTable) {
            if (!traversalFun(id, data)) {
                return;
            }
        }
    }

protected:
    struct DeferInit {};
    explicit CUniqueID(DeferInit) {}

    virtual std::int32_t _Compare(UniqueIDType, UniqueIDType) { throw std::logic_error("没有实现 _Compare 操作"); }
    virtual void _Init() { throw std::logic_error("没有实现 _Init 操作"); }
    virtual UniqueIDType _AllocNextID() { throw std::logic_error("没有实现 _AllocNextID 操作"); }
    virtual std::uint64_t _AllocIDCount() { throw std::logic_error("没有实现 _AllocIDCount 操作"); }
    virtual bool _InvalidID(UniqueIDType) { throw std::logic_error("没有实现 _InvalidID 操作"); }

    UniqueIDType m_startID{};
    UniqueIDType m_allocID{};
    UniqueIDType m_endID{};
    std::map<UniqueIDType, std::any> m_hashTable;
    std::mutex m_hashTableLock;

private:
    UniqueIDType Allocate(std::any* tmpData)
    {
        const std::uint64_t attempts = _AllocIDCount();
        std::lock_guard<std::mutex> lock(m_hashTableLock);
        for (std::uint64_t attempt = 0; attempt < attempts; ++attempt) {
            const UniqueIDType id = _AllocNextID();
            if (_InvalidID(id)) {
                return InvalidID();
            }
            auto found = m_hashTable.find(id);
            if (found != m_hashTable.end() && found->second.has_value()) {
                continue;
            }
            m_hashTable.insert_or_assign(id, tmpData != nullptr ? std::move(*tmpData) : std::any(id));
            return id;
        }
        return InvalidID();
    }
};

}  // namespace CSLib::Utility
