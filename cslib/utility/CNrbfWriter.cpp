/*
 * Appends single records of the .NET binary format to a byte array, without knowing the graph they
 * form. Each record is a type followed by its fields in a fixed order, which a reader relies on
 * because the fields carry no markers. Choosing ids and ordering the records is left to the
 * caller: the header first, the library before a class record that names it, the message end last,
 * as CNrbfGraphWriter arranges.
 */
#include "cslib/utility/CNrbfWriter.h"

namespace CSLib::Utility {

void CNrbfWriter::WriteInt32(std::int32_t value)
{
    // Shifting an unsigned copy gives little-endian output on any host: 258 becomes 02 01 00 00,
    // and -1 becomes four FF bytes.
    const auto bits = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        m_Bytes.push_back(static_cast<std::uint8_t>(bits >> shift));
    }
}

void CNrbfWriter::WriteString(std::string_view value)
{
    // The length in bytes, seven bits per byte, low group first, high bit set on all but the last.
    auto length = static_cast<std::uint32_t>(value.size());
    // A length of 300 gives AC 02: the low group 2C with the high bit set, then 2. The body runs
    // once even for an empty string, which is written as a single zero byte.
    do {
        std::uint8_t group = length & 0x7F;
        length >>= 7;
        if (length != 0) {
            group |= 0x80;
        }
        m_Bytes.push_back(group);
    } while (length != 0);
    m_Bytes.insert(m_Bytes.end(), value.begin(), value.end());
}

void CNrbfWriter::WriteHeader(std::int32_t rootId, std::int32_t headerId)
{
    WriteRecordType(RecordType::SerializedStreamHeader);
    WriteInt32(rootId);
    WriteInt32(headerId);
    WriteInt32(1);  // major version
    WriteInt32(0);  // minor version
}

void CNrbfWriter::WriteLibrary(std::int32_t libraryId, std::string_view name)
{
    WriteRecordType(RecordType::BinaryLibrary);
    WriteInt32(libraryId);
    WriteString(name);
}

void CNrbfWriter::WriteClassWithMembersAndTypes(std::int32_t objectId, std::string_view className,
                                                const std::vector<MemberInfo>& members, std::int32_t libraryId)
{
    // A libraryId of 0 selects the system form, which has no library id at its end, so this test
    // and the last one must agree.
    WriteRecordType(libraryId > 0 ? RecordType::ClassWithMembersAndTypes : RecordType::SystemClassWithMembersAndTypes);
    WriteInt32(objectId);
    WriteString(className);
    WriteInt32(static_cast<std::int32_t>(members.size()));
    // Names, type codes and extra type data form three separate runs, not one block per member,
    // hence three loops over the same order.
    for (const MemberInfo& member : members) {
        WriteString(member.Name);
    }
    for (const MemberInfo& member : members) {
        WriteByte(static_cast<std::uint8_t>(member.Type));
    }
    for (const MemberInfo& member : members) {
        switch (member.Type) {
        case BinaryType::Primitive:
            WriteByte(static_cast<std::uint8_t>(member.Primitive));
            break;
        case BinaryType::SystemClass:
            WriteString(member.TypeName);
            break;
        case BinaryType::Class:
            WriteString(member.TypeName);
            WriteInt32(member.LibraryId);
            break;
        // These type codes are complete in themselves; extra bytes here would shift everything a
        // reader takes next.
        case BinaryType::String:
        case BinaryType::Object:
            break;
        }
    }
    if (libraryId > 0) {
        WriteInt32(libraryId);
    }
}

// metadataId is the object id of an earlier record that described the class. The member values
// must follow, as after a full class record.
void CNrbfWriter::WriteClassWithId(std::int32_t objectId, std::int32_t metadataId)
{
    WriteRecordType(RecordType::ClassWithId);
    WriteInt32(objectId);
    WriteInt32(metadataId);
}

void CNrbfWriter::WriteObjectString(std::int32_t objectId, std::string_view value)
{
    WriteRecordType(RecordType::BinaryObjectString);
    WriteInt32(objectId);
    WriteString(value);
}

// idRef may name an object that comes later in the stream, which lets the graph writer postpone
// referenced objects.
void CNrbfWriter::WriteMemberReference(std::int32_t idRef)
{
    WriteRecordType(RecordType::MemberReference);
    WriteInt32(idRef);
}

void CNrbfWriter::WriteObjectNull()
{
    WriteRecordType(RecordType::ObjectNull);
}

// Writes only the array's header; the caller must follow it with records for exactly length
// elements, as WriteArray does with its references.
void CNrbfWriter::WriteClassArray(std::int32_t objectId, std::int32_t length, std::string_view elementClassName,
                                  std::int32_t libraryId)
{
    WriteRecordType(RecordType::BinaryArray);
    WriteInt32(objectId);
    WriteByte(0);   // BinaryArrayType Single
    WriteInt32(1);  // rank
    WriteInt32(length);
    WriteByte(static_cast<std::uint8_t>(BinaryType::Class));
    WriteString(elementClassName);
    WriteInt32(libraryId);
}

void CNrbfWriter::WriteMessageEnd()
{
    WriteRecordType(RecordType::MessageEnd);
}

}  // namespace CSLib::Utility
