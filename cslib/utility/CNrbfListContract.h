#pragma once

#include <string>
#include <vector>

#include "cslib/utility/CCollectionContainerListType.h"
#include "cslib/utility/CNrbfObject.h"

namespace CSLib::Utility {

// The list container is serializable whenever its items are: one member, m_ObjectList, a
// system list of the items.
template <typename ValueType>
struct CNrbfContract<CCollectionContainerListType<ValueType>> {
    static std::string ClassName()
    {
        return "CSLib.Utility.CCollectionContainerListType`1[[" +
               NrbfQualifiedName(CNrbfContract<ValueType>::ClassName()) + "]]";
    }
    static CNrbfObject Describe(const CCollectionContainerListType<ValueType>& list)
    {
        std::vector<CNrbfObject> items;
        items.reserve(list.ObjectList().size());
        for (const ValueType& item : list.ObjectList()) {
            items.push_back(CNrbfContract<ValueType>::Describe(item));
        }
        CNrbfObject object(ClassName());
        object.AddReference("m_ObjectList", NrbfList(CNrbfContract<ValueType>::ClassName(), std::move(items)));
        return object;
    }
};

}  // namespace CSLib::Utility
