/*
 * Parses a serialized object stream into an NrbfStream that tests can query by id.
 * NrbfStream::Read hands an empty stream to a Reader, which walks the bytes once, front to back,
 * and files libraries, strings, class records and arrays in maps keyed by id. Values that point
 * elsewhere stay as Reference and are resolved only when ObjectOf, ArrayOf or StringOf is called,
 * so a record may refer to one that comes later. Malformed input ends the read with an exception
 * and no partial stream is returned.
 */
#include "NrbfReader.h"

#include <stdexcept>

namespace NrbfTest {

namespace {

// Nested records are read by recursion: RecordValue calls ReadClass, which calls RecordValue again
// for its members. Each of these calls must consume exactly its own bytes, or whatever follows is
// misread.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, NrbfStream& stream) : m_bytes(bytes), m_stream(stream) {}

    void ReadAll()
    {
        if (Byte() != 0) {
            Fail("the stream does not start with a header record");
        }
        m_stream.recordOrder.push_back(0);
        m_stream.rootId = Int32();
        m_stream.headerId = Int32();
        m_stream.majorVersion = Int32();
        m_stream.minorVersion = Int32();
        while (!m_stream.messageEnd) {
            const std::uint8_t type = Byte();
            m_stream.recordOrder.push_back(type);
            switch (type) {
            case 11:
                m_stream.messageEnd = true;
                break;
            case 7:
                ReadArray();
                break;
            default:
                TopLevelValue(type);
                break;
            }
        }
        if (m_position != m_bytes.size()) {
            Fail("bytes after MessageEnd");
        }
    }

private:
    // The offset is that of the next unread byte, so for a rejected type byte it is one past that
    // byte.
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error(what + " at offset " + std::to_string(m_position));
    }

    std::uint8_t Byte()
    {
        if (m_position >= m_bytes.size()) {
            Fail("unexpected end of stream");
        }
        return m_bytes[m_position++];
    }

    // Little-endian, built in unsigned arithmetic so that the top byte can set the sign bit: 2C 01
    // 00 00 gives 44 + 256 = 300, and FF FF FF FF gives -1.
    std::int32_t Int32()
    {
        std::uint32_t value = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            value |= static_cast<std::uint32_t>(Byte()) << shift;
        }
        return static_cast<std::int32_t>(value);
    }

    // The length prefix holds seven bits per byte, low group first, and a set high bit means
    // another byte follows: AC 02 gives 44 + (2 << 7) = 300. The length counts bytes, not
    // characters.
    std::string String()
    {
        std::uint32_t length = 0;
        for (int shift = 0;; shift += 7) {
            if (shift > 28) {
                Fail("string length prefix longer than five bytes");
            }
            const std::uint8_t group = Byte();
            length |= static_cast<std::uint32_t>(group & 0x7F) << shift;
            if ((group & 0x80) == 0) {
                break;
            }
        }
        // m_position never exceeds the size, so this subtraction cannot wrap.
        if (length > m_bytes.size() - m_position) {
            Fail("string runs past the end");
        }
        std::string text(reinterpret_cast<const char*>(m_bytes.data() + m_position), length);
        m_position += length;
        return text;
    }

    void TopLevelValue(std::uint8_t type)
    {
        NrbfValue ignored = RecordValue(type);
        (void)ignored;
    }

    // A value that is a record of its own (not a primitive).
    NrbfValue RecordValue(std::uint8_t type)
    {
        switch (type) {
        // The record after a library is read here as well, so its type gets no entry in
        // recordOrder: top-level records 0, 12, 5, 11 are listed as 0, 12, 11.
        case 12: {
            const std::int32_t id = Int32();
            m_stream.libraries[id] = String();
            // A library record may stand before the value it serves.
            return RecordValue(Byte());
        }
        case 6: {
            const std::int32_t id = Int32();
            std::string text = String();
            m_stream.strings[id] = text;
            return text;
        }
        case 9:
            return Reference{Int32()};
        case 10:
            return NullValue{};
        case 1:
        case 4:
        case 5:
            return ReadClass(type);
        default:
            Fail("unexpected record type " + std::to_string(type));
        }
    }

    std::shared_ptr<ClassRecord> ReadClass(std::uint8_t type)
    {
        auto record = std::make_shared<ClassRecord>();
        record->recordType = type;
        record->id = Int32();
        // A type 1 record carries no member list; it names an earlier object by id and takes over
        // that object's name, members and library.
        if (type == 1) {
            const std::int32_t metadataId = Int32();
            auto metadata = m_stream.objects.find(metadataId);
            if (metadata == m_stream.objects.end()) {
                Fail("ClassWithId refers to unknown metadata " + std::to_string(metadataId));
            }
            record->name = metadata->second->name;
            record->memberNames = metadata->second->memberNames;
            record->memberTypes = metadata->second->memberTypes;
            record->libraryId = metadata->second->libraryId;
        } else {
            record->name = String();
            const std::int32_t count = Int32();
            if (count < 0 || count > 1000) {
                Fail("bad member count");
            }
            for (std::int32_t i = 0; i < count; ++i) {
                record->memberNames.push_back(String());
            }
            record->memberTypes.resize(static_cast<std::size_t>(count));
            // Member types come in two runs: first one type byte per member, then the extra data
            // of those that need it. For types 0, 1, 4 the bytes are 0 1 4, then a primitive type,
            // then a type name and a library id.
            for (MemberType& memberType : record->memberTypes) {
                memberType.binaryType = Byte();
            }
            for (MemberType& memberType : record->memberTypes) {
                switch (memberType.binaryType) {
                case 0:
                case 7:
                    memberType.primitiveType = Byte();
                    break;
                case 3:
                    memberType.typeName = String();
                    break;
                case 4:
                    memberType.typeName = String();
                    memberType.libraryId = Int32();
                    RequireLibrary(memberType.libraryId);
                    break;
                case 1:
                case 2:
                case 5:
                case 6:
                    break;
                default:
                    Fail("bad binary type");
                }
            }
            if (type == 5) {
                record->libraryId = Int32();
                RequireLibrary(record->libraryId);
            }
        }
        // Filed before the values are read, so that a type 1 record nested in this object's
        // members can already use it as metadata.
        if (!m_stream.objects.emplace(record->id, record).second) {
            Fail("object id used twice");
        }
        for (const MemberType& memberType : record->memberTypes) {
            // Binary type 0 stands as a bare value; the others begin with a record type byte. One
            // value is pushed per member, which keeps values in step with memberNames for
            // ClassRecord::Member.
            if (memberType.binaryType == 0) {
                if (memberType.primitiveType != 8) {
                    Fail("only Int32 primitives are expected");
                }
                record->values.push_back(Int32());
            } else {
                record->values.push_back(RecordValue(Byte()));
            }
        }
        return record;
    }

    void ReadArray()
    {
        ArrayRecord array;
        array.id = Int32();
        if (Byte() != 0) {
            Fail("only single arrays are expected");
        }
        const std::int32_t rank = Int32();
        if (rank != 1) {
            Fail("rank is not 1");
        }
        array.lengths.push_back(Int32());
        array.elementType = Byte();
        if (array.elementType != 4) {
            Fail("only class arrays are expected");
        }
        array.elementTypeName = String();
        array.libraryId = Int32();
        RequireLibrary(array.libraryId);
        // Each element takes a record of its own, nulls included; a length of zero leaves elements
        // empty.
        for (std::int32_t i = 0; i < array.lengths[0]; ++i) {
            array.elements.push_back(RecordValue(Byte()));
        }
        if (!m_stream.arrays.emplace(array.id, std::move(array)).second) {
            Fail("array id used twice");
        }
    }

    void RequireLibrary(std::int32_t id)
    {
        if (m_stream.libraries.count(id) == 0) {
            Fail("library " + std::to_string(id) + " used before its record");
        }
    }

    std::span<const std::uint8_t> m_bytes;
    NrbfStream& m_stream;
    std::size_t m_position = 0;
};

}  // namespace

const NrbfValue& ClassRecord::Member(const std::string& memberName) const
{
    for (std::size_t i = 0; i < memberNames.size(); ++i) {
        if (memberNames[i] == memberName) {
            return values.at(i);
        }
    }
    throw std::runtime_error("no member " + memberName + " in " + name);
}

NrbfStream NrbfStream::Read(std::span<const std::uint8_t> bytes)
{
    NrbfStream stream;
    Reader(bytes, stream).ReadAll();
    return stream;
}

const ClassRecord& NrbfStream::Object(std::int32_t id) const
{
    auto found = objects.find(id);
    if (found == objects.end()) {
        throw std::runtime_error("no object " + std::to_string(id));
    }
    return *found->second;
}

// A value that is neither an inline record nor a Reference makes std::get throw
// std::bad_variant_access; an unknown id throws from Object.
const ClassRecord& NrbfStream::ObjectOf(const NrbfValue& value) const
{
    if (const auto* inlineRecord = std::get_if<std::shared_ptr<ClassRecord>>(&value)) {
        return **inlineRecord;
    }
    return Object(std::get<Reference>(value).id);
}

const ArrayRecord& NrbfStream::ArrayOf(const NrbfValue& value) const
{
    return arrays.at(std::get<Reference>(value).id);
}

std::string NrbfStream::StringOf(const NrbfValue& value) const
{
    if (const auto* text = std::get_if<std::string>(&value)) {
        return *text;
    }
    return strings.at(std::get<Reference>(value).id);
}

}  // namespace NrbfTest
