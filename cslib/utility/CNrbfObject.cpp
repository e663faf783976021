/*
 * Builds the description that CNrbfGraphWriter serializes. Each Add method appends one member and
 * returns the same object, so calls can be chained, and their order becomes the member order in
 * the stream. NrbfList combines these calls into the layout of the framework's generic list.
 */
#include "cslib/utility/CNrbfObject.h"

#include <utility>

namespace CSLib::Utility {

CNrbfObject& CNrbfObject::AddString(std::string name, std::string value)
{
    CNrbfMember member;
    member.Name = std::move(name);
    member.MemberKind = CNrbfMember::Kind::String;
    member.Text = std::move(value);
    Members.push_back(std::move(member));
    return *this;
}

CNrbfObject& CNrbfObject::AddInt32(std::string name, std::int32_t value)
{
    CNrbfMember member;
    member.Name = std::move(name);
    member.MemberKind = CNrbfMember::Kind::Int32;
    member.Number = value;
    Members.push_back(std::move(member));
    return *this;
}

CNrbfObject& CNrbfObject::AddEnum(std::string name, std::string enumClassName, std::int32_t value)
{
    CNrbfMember member;
    member.Name = std::move(name);
    member.MemberKind = CNrbfMember::Kind::ValueObject;
    // SystemClass stays false here, so the enumeration is written as a type of NrbfLibraryName.
    auto object = std::make_shared<CNrbfObject>(std::move(enumClassName));
    object->AddInt32("value__", value);
    member.Object = std::move(object);
    Members.push_back(std::move(member));
    return *this;
}

CNrbfObject& CNrbfObject::AddReference(std::string name, CNrbfObject object)
{
    CNrbfMember member;
    member.Name = std::move(name);
    member.MemberKind = CNrbfMember::Kind::Reference;
    // Each call stores an object of its own, so a description added under two members is written
    // twice, with two ids, and a graph cannot contain cycles.
    member.Object = std::make_shared<CNrbfObject>(std::move(object));
    Members.push_back(std::move(member));
    return *this;
}

CNrbfObject& CNrbfObject::AddArray(std::string name, std::string elementClassName, std::vector<CNrbfObject> elements)
{
    CNrbfMember member;
    member.Name = std::move(name);
    member.MemberKind = CNrbfMember::Kind::ObjectArray;
    member.ElementClassName = std::move(elementClassName);
    member.Elements = std::move(elements);
    Members.push_back(std::move(member));
    return *this;
}

std::string NrbfQualifiedName(std::string_view className)
{
    // The result contains commas, which is why callers put it in its own pair of brackets inside
    // the generic argument list.
    std::string name(className);
    name += ", ";
    name += NrbfLibraryName;
    return name;
}

CNrbfObject NrbfList(const std::string& elementClassName, std::vector<CNrbfObject> elements)
{
    // Taken before elements is moved away below. Three elements give an array of length 3, with
    // "_size" and "_version" both 3.
    const auto size = static_cast<std::int32_t>(elements.size());
    CNrbfObject list("System.Collections.Generic.List`1[[" + NrbfQualifiedName(elementClassName) + "]]", true);
    list.AddArray("_items", elementClassName, std::move(elements));
    list.AddInt32("_size", size);
    list.AddInt32("_version", size);
    return list;
}

}  // namespace CSLib::Utility
