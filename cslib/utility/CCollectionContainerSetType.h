#pragma once

#include <algorithm>
#include <vector>

#include "cslib/utility/ERETURN_CODE.h"

namespace CSLib::Utility {

// A small set that keeps its keys in insertion order (a list searched linearly).
//
//   CCollectionContainerSetType<int> ids;
//   ids.Add(7);      // ERETURN_SUCCESS; Add(7) again gives ERETURN_EXIST
template <typename KeyType>
class CCollectionContainerSetType {
public:
    CCollectionContainerSetType() = default;
    virtual ~CCollectionContainerSetType() = default;
    CCollectionContainerSetType(const CCollectionContainerSetType&) = default;
    CCollectionContainerSetType& operator=(const CCollectionContainerSetType&) = default;
    CCollectionContainerSetType(CCollectionContainerSetType&&) noexcept = default;
    CCollectionContainerSetType& operator=(CCollectionContainerSetType&&) noexcept = default;

    ERETURN_CODE Add(const KeyType& key)
    {
        if (Contains(key)) {
            return ERETURN_EXIST;
        }
        m_ObjectList.push_back(key);
        return ERETURN_SUCCESS;
    }

    bool Remove(const KeyType& key)
    {
        auto found = std::find(m_ObjectList.begin(), m_ObjectList.end(), key);
        if (found == m_ObjectList.end()) {
            return false;
        }
        m_ObjectList.erase(found);
        return true;
    }

    bool Contains(const KeyType& key) const
    {
        return std::find(m_ObjectList.begin(), m_ObjectList.end(), key) != m_ObjectList.end();
    }

    virtual void Clear() { m_ObjectList.clear(); }

    // Adds every key to destObjectList; its own keys stay and it is not cleared first.
    void Copy(CCollectionContainerSetType& destObjectList) const
    {
        if (&destObjectList == this) {
            return;
        }
        for (const KeyType& key : m_ObjectList) {
            destObjectList.Add(key);
        }
    }

    int Count() const { return static_cast<int>(m_ObjectList.size()); }

    std::vector<KeyType>& Sets() { return m_ObjectList; }
    const std::vector<KeyType>& Sets() const { return m_ObjectList; }

private:
    std::vector<KeyType> m_ObjectList;
};

}  // namespace CSLib::Utility
