/*
 * Serializes a described object graph by working through a queue: Write seeds it with the root,
 * and WriteValues and WriteArray append each referenced object or array under an id handed out at
 * the point of reference. Value objects skip the queue and are written in the middle of their
 * owner. Objects, arrays, strings and the library draw ids from one counter, so the order of the
 * NextId calls decides the numbers in the stream. The queue holds plain pointers into the caller's
 * graph, which must stay unchanged until Write returns.
 */
#include "cslib/utility/CNrbfGraphWriter.h"

namespace CSLib::Utility {

std::vector<std::uint8_t> CNrbfGraphWriter::Write(const CNrbfObject& root)
{
    m_Writer = CNrbfWriter();
    m_Pending.clear();
    m_ClassIds.clear();
    m_NextId = 1;
    // Zero marks the library record as not yet written; real ids start at 1.
    m_LibraryId = 0;

    // For a list container of two items the ids run: container 1, library 2, inner list 3, its
    // array 4, items 5 and 6.
    const std::int32_t rootId = NextId();
    m_Writer.WriteHeader(rootId, -1);
    m_Pending.push_back({&root, nullptr, rootId});
    while (!m_Pending.empty()) {
        // Copied because pop_front destroys the queue's own element.
        const Pending next = m_Pending.front();
        m_Pending.pop_front();
        if (next.Object != nullptr) {
            WriteObject(*next.Object, next.Id);
        } else {
            WriteArray(*next.Array, next.Id);
        }
    }
    m_Writer.WriteMessageEnd();
    return m_Writer.Bytes();
}

std::int32_t CNrbfGraphWriter::LibraryId()
{
    // The library record goes into the stream just before the first record that names it.
    if (m_LibraryId == 0) {
        m_LibraryId = NextId();
        m_Writer.WriteLibrary(m_LibraryId, NrbfLibraryName);
    }
    return m_LibraryId;
}

// Describes the members in the order in which WriteValues later emits their values, since a reader
// pairs the two by position. Calling it can put the library record into the stream.
std::vector<CNrbfWriter::MemberInfo> CNrbfGraphWriter::MemberInfos(const CNrbfObject& object)
{
    using BinaryType = CNrbfWriter::BinaryType;
    std::vector<CNrbfWriter::MemberInfo> infos;
    for (const CNrbfMember& member : object.Members) {
        CNrbfWriter::MemberInfo info;
        info.Name = member.Name;
        switch (member.MemberKind) {
        case CNrbfMember::Kind::String:
            info.Type = BinaryType::String;
            break;
        case CNrbfMember::Kind::Int32:
            info.Type = BinaryType::Primitive;
            info.Primitive = CNrbfWriter::PrimitiveType::Int32;
            break;
        case CNrbfMember::Kind::ValueObject:
        case CNrbfMember::Kind::Reference:
            // Both kinds take their type from the object itself, so Object must be set, as AddEnum
            // and AddReference do.
            info.TypeName = member.Object->ClassName;
            if (member.Object->SystemClass) {
                info.Type = BinaryType::SystemClass;
            } else {
                info.Type = BinaryType::Class;
                info.LibraryId = LibraryId();
            }
            break;
        case CNrbfMember::Kind::ObjectArray:
            info.Type = BinaryType::Class;
            info.TypeName = member.ElementClassName + "[]";
            info.LibraryId = LibraryId();
            break;
        }
        infos.push_back(std::move(info));
    }
    return infos;
}

// Describes a class in full only the first time its name occurs. Objects with the same ClassName
// must therefore have the same members in the same order, because later ones are read by the first
// one's description.
void CNrbfGraphWriter::WriteObject(const CNrbfObject& object, std::int32_t id)
{
    const auto known = m_ClassIds.find(object.ClassName);
    if (known != m_ClassIds.end()) {
        m_Writer.WriteClassWithId(id, known->second);
    } else {
        // Member types may name the library, so its record must come before this one.
        std::vector<CNrbfWriter::MemberInfo> infos = MemberInfos(object);
        const std::int32_t libraryId = object.SystemClass ? 0 : LibraryId();
        m_Writer.WriteClassWithMembersAndTypes(id, object.ClassName, infos, libraryId);
        m_ClassIds.emplace(object.ClassName, id);
    }
    WriteValues(object);
}

void CNrbfGraphWriter::WriteValues(const CNrbfObject& object)
{
    for (const CNrbfMember& member : object.Members) {
        switch (member.MemberKind) {
        case CNrbfMember::Kind::String:
            m_Writer.WriteObjectString(NextId(), member.Text);
            break;
        case CNrbfMember::Kind::Int32:
            m_Writer.WriteInt32(member.Number);
            break;
        case CNrbfMember::Kind::ValueObject:
            // The whole record stands where the value belongs. Of two members of one enumeration,
            // the first can carry the class description and the second only a ClassWithId.
            WriteObject(*member.Object, NextId());
            break;
        case CNrbfMember::Kind::Reference: {
            const std::int32_t id = NextId();
            m_Writer.WriteMemberReference(id);
            m_Pending.push_back({member.Object.get(), nullptr, id});
            break;
        }
        case CNrbfMember::Kind::ObjectArray: {
            const std::int32_t id = NextId();
            m_Writer.WriteMemberReference(id);
            m_Pending.push_back({nullptr, &member, id});
            break;
        }
        }
    }
}

// Writes the array header and one reference per element; the elements themselves follow from the
// queue, behind whatever already waits there. An empty array is just its header.
void CNrbfGraphWriter::WriteArray(const CNrbfMember& array, std::int32_t id)
{
    m_Writer.WriteClassArray(id, static_cast<std::int32_t>(array.Elements.size()), array.ElementClassName, LibraryId());
    for (const CNrbfObject& element : array.Elements) {
        const std::int32_t elementId = NextId();
        m_Writer.WriteMemberReference(elementId);
        m_Pending.push_back({&element, nullptr, elementId});
    }
}

}  // namespace CSLib::Utility
