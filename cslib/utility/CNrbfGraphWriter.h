#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "cslib/utility/CNrbfObject.h"
#include "cslib/utility/CNrbfWriter.h"

namespace CSLib::Utility {

// Turns a described object graph into a complete record stream: the header, the library record
// before its first use, one class record per class (later objects of that class refer to it with
// ClassWithId), strings and value types inline, referenced objects and arrays after the object
// that refers to them (breadth first, as the format's own serializer orders them), MessageEnd.
//
//   std::vector<std::uint8_t> bytes = CNrbfGraphWriter().Write(CNrbfContract<T>::Describe(value));
class CNrbfGraphWriter {
public:
    std::vector<std::uint8_t> Write(const CNrbfObject& root);

private:
    struct Pending {
        const CNrbfObject* Object = nullptr;  // or
        const CNrbfMember* Array = nullptr;
        std::int32_t Id = 0;
    };

    std::int32_t NextId() { return m_NextId++; }
    std::int32_t LibraryId();
    void WriteObject(const CNrbfObject& object, std::int32_t id);
    void WriteArray(const CNrbfMember& array, std::int32_t id);
    void WriteValues(const CNrbfObject& object);
    std::vector<CNrbfWriter::MemberInfo> MemberInfos(const CNrbfObject& object);

    CNrbfWriter m_Writer;
    std::deque<Pending> m_Pending;
    std::map<std::string, std::int32_t> m_ClassIds;  // class name -> id of the object that declared it
    std::int32_t m_NextId = 1;
    std::int32_t m_LibraryId = 0;
};

}  // namespace CSLib::Utility
