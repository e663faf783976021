#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace NrbfTest {

struct ClassRecord;

struct NullValue {};
struct Reference {
    std::int32_t id = 0;
};
// A member or array element as it stands in the stream.
using NrbfValue = std::variant<NullValue, std::int32_t, std::string, Reference, std::shared_ptr<ClassRecord>>;

struct MemberType {
    std::uint8_t binaryType = 0;
    std::uint8_t primitiveType = 0;  // binaryType 0
    std::string typeName;            // binaryType 3, 4
    std::int32_t libraryId = 0;      // binaryType 4
};

struct ClassRecord {
    std::uint8_t recordType = 0;  // 5, 4, or 1 for ClassWithId
    std::int32_t id = 0;
    std::string name;
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;
    std::int32_t libraryId = 0;
    std::vector<NrbfValue> values;

    const NrbfValue& Member(const std::string& memberName) const;
};

struct ArrayRecord {
    std::int32_t id = 0;
    std::vector<std::int32_t> lengths;
    std::uint8_t elementType = 0;
    std::string elementTypeName;
    std::int32_t libraryId = 0;
    std::vector<NrbfValue> elements;
};

// The records of a stream, checked while reading: known record types, class metadata present for
// every ClassWithId, member values read by their declared types, a header first and MessageEnd
// last with nothing after it. Throws std::runtime_error naming the offset of the first fault.
struct NrbfStream {
    std::int32_t rootId = 0;
    std::int32_t headerId = 0;
    std::int32_t majorVersion = 0;
    std::int32_t minorVersion = 0;
    std::map<std::int32_t, std::string> libraries;
    std::map<std::int32_t, std::shared_ptr<ClassRecord>> objects;  // every class record, by object id
    std::map<std::int32_t, std::string> strings;
    std::map<std::int32_t, ArrayRecord> arrays;
    std::vector<std::uint8_t> recordOrder;  // top-level record types in stream order
    bool messageEnd = false;

    static NrbfStream Read(std::span<const std::uint8_t> bytes);

    const ClassRecord& Object(std::int32_t id) const;
    // The object a member value stands for: an inline record or a reference to one.
    const ClassRecord& ObjectOf(const NrbfValue& value) const;
    const ArrayRecord& ArrayOf(const NrbfValue& value) const;
    // The text of a string member (inline string or reference to one).
    std::string StringOf(const NrbfValue& value) const;
};

}  // namespace NrbfTest
