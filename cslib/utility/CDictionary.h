#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace CSLib::Utility {

// A map from KEY to shared OBJECTs with an optional size limit (0 = no limit).
//
//   CDictionary<int, CPlayer> players;
//   std::shared_ptr<CPlayer> player = players.NewObject(7);   // made on first use, null when full
//
// Objects are held as std::shared_ptr<OBJECT>; a null pointer is the absent object. NewObject
// makes an OBJECT with its parameterless constructor; a class whose constructor is not public
// befriends CDictionary<KEY, OBJECT>.
template <typename KEY, typename OBJECT>
class CDictionary {
public:
    using ObjectPtr = std::shared_ptr<OBJECT>;
    using CbTraversalHandler = std::function<void(const KEY& key, const ObjectPtr& object)>;

    // The object under key; otherwise a new one stored under key, or null when the limit is reached.
    ObjectPtr NewObject(const KEY& key)
    {
        auto found = m_objects.find(key);
        if (found != m_objects.end()) {
            return found->second;
        }
        if (LimitReached()) {
            return nullptr;
        }
        ObjectPtr object(new OBJECT());
        m_objects.emplace(key, object);
        return object;
    }

    // False when the limit is reached or the key is present.
    bool AddObject(const KEY& key, ObjectPtr object)
    {
        if (LimitReached() || ContainsKey(key)) {
            return false;
        }
        m_objects.emplace(key, std::move(object));
        return true;
    }

    // False when the key is absent.
    bool SetObject(const KEY& key, ObjectPtr object)
    {
        auto found = m_objects.find(key);
        if (found == m_objects.end()) {
            return false;
        }
        found->second = std::move(object);
        return true;
    }

    bool ContainsKey(const KEY& key) const { return m_objects.find(key) != m_objects.end(); }

    // The object under key, or null when absent.
    ObjectPtr GetObject(const KEY& key) const
    {
        auto found = m_objects.find(key);
        return found != m_objects.end() ? found->second : nullptr;
    }

    bool DelObject(const KEY& key) { return m_objects.erase(key) > 0; }

    // Calls cbHandler for every entry whose object is not null, in key order. The handler must
    // not add or remove entries of this dictionary.
    void Traversal(const CbTraversalHandler& cbHandler) const
    {
        if (!cbHandler) {
            return;
        }
        for (const auto& [key, object] : m_objects) {
            if (object != nullptr) {
                cbHandler(key, object);
            }
        }
    }

    int Count() const { return static_cast<int>(m_objects.size()); }

    std::uint16_t Limit() const { return m_limit; }
    void SetLimit(std::uint16_t limit) { m_limit = limit; }

    std::map<KEY, ObjectPtr>& Objects() { return m_objects; }
    const std::map<KEY, ObjectPtr>& Objects() const { return m_objects; }

private:
    bool LimitReached() const { return m_limit != 0 && m_objects.size() >= m_limit; }

    std::uint16_t m_limit = 0;
    std::map<KEY, ObjectPtr> m_objects;
};

}  // namespace CSLib::Utility
