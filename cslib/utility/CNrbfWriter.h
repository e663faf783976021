#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace CSLib::Utility {

// Writes the records of the .NET remoting binary format (MS-NRBF) into a byte buffer:
// little-endian integers, strings with a 7-bit-encoded length prefix and UTF-8 bytes.
// It knows record layouts only; which records an object graph needs is CNrbfGraphWriter's job.
class CNrbfWriter {
public:
    enum class RecordType : std::uint8_t {
        SerializedStreamHeader = 0,
        ClassWithId = 1,
        SystemClassWithMembersAndTypes = 4,
        ClassWithMembersAndTypes = 5,
        BinaryObjectString = 6,
        BinaryArray = 7,
        MemberReference = 9,
        ObjectNull = 10,
        MessageEnd = 11,
        BinaryLibrary = 12,
    };
    enum class BinaryType : std::uint8_t { Primitive = 0, String = 1, Object = 2, SystemClass = 3, Class = 4 };
    enum class PrimitiveType : std::uint8_t { Int32 = 8 };

    // The declared type of one member of a class record.
    struct MemberInfo {
        std::string Name;
        BinaryType Type = BinaryType::Primitive;
        PrimitiveType Primitive = PrimitiveType::Int32;  // Primitive
        std::string TypeName;                            // SystemClass, Class
        std::int32_t LibraryId = 0;                      // Class
    };

    void WriteHeader(std::int32_t rootId, std::int32_t headerId);
    void WriteLibrary(std::int32_t libraryId, std::string_view name);
    // A class of a library (libraryId > 0) or a system class (libraryId 0).
    void WriteClassWithMembersAndTypes(std::int32_t objectId, std::string_view className,
                                       const std::vector<MemberInfo>& members, std::int32_t libraryId);
    void WriteClassWithId(std::int32_t objectId, std::int32_t metadataId);
    void WriteObjectString(std::int32_t objectId, std::string_view value);
    void WriteMemberReference(std::int32_t idRef);
    void WriteObjectNull();
    // A one-dimensional array of objects of one class of a library.
    void WriteClassArray(std::int32_t objectId, std::int32_t length, std::string_view elementClassName,
                         std::int32_t libraryId);
    void WriteMessageEnd();

    void WriteByte(std::uint8_t value) { m_Bytes.push_back(value); }
    void WriteInt32(std::int32_t value);
    void WriteString(std::string_view value);

    const std::vector<std::uint8_t>& Bytes() const { return m_Bytes; }

private:
    void WriteRecordType(RecordType type) { WriteByte(static_cast<std::uint8_t>(type)); }

    std::vector<std::uint8_t> m_Bytes;
};

}  // namespace CSLib::Utility
