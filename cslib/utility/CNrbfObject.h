#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace CSLib::Utility {

struct CNrbfObject;

// One member of a described object, in declaration order.
struct CNrbfMember {
    enum class Kind { String, Int32, ValueObject, Reference, ObjectArray };

    std::string Name;
    Kind MemberKind = Kind::Int32;
    std::string Text;                           // String
    std::int32_t Number = 0;                    // Int32
    std::shared_ptr<const CNrbfObject> Object;  // ValueObject (written inline), Reference (written later)
    std::string ElementClassName;               // ObjectArray: the elements' class, of this library
    std::vector<CNrbfObject> Elements;          // ObjectArray
};

// An object as the binary record format sees it: its class, whether that class is a system
// class (no library record), whether it is a value type (written inline where it is a member),
// and its members. A type becomes serializable by describing itself once in a contract:
//
//   template <> struct CNrbfContract<CPoint> {
//       static std::string ClassName() { return "CSLib.Utility.CPoint"; }
//       static CNrbfObject Describe(const CPoint& p) { return CNrbfObject(ClassName()).AddInt32("m_X", p.X()); }
//   };
struct CNrbfObject {
    std::string ClassName;
    bool SystemClass = false;
    std::vector<CNrbfMember> Members;

    CNrbfObject() = default;
    explicit CNrbfObject(std::string className, bool systemClass = false)
        : ClassName(std::move(className)), SystemClass(systemClass)
    {
    }

    CNrbfObject& AddString(std::string name, std::string value);
    CNrbfObject& AddInt32(std::string name, std::int32_t value);
    // An enumeration value: an inline object of the enumeration's class with the member "value__".
    CNrbfObject& AddEnum(std::string name, std::string enumClassName, std::int32_t value);
    CNrbfObject& AddReference(std::string name, CNrbfObject object);
    CNrbfObject& AddArray(std::string name, std::string elementClassName, std::vector<CNrbfObject> elements);
};

// The library every class of the core library belongs to.
inline constexpr std::string_view NrbfLibraryName = "CSLib, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// "Class, Library" as generic type arguments name their types.
std::string NrbfQualifiedName(std::string_view className);

// A system list of elements of one class of this library, described as the framework's generic
// list: the element array "_items", "_size" and "_version".
CNrbfObject NrbfList(const std::string& elementClassName, std::vector<CNrbfObject> elements);

// Specialised by every serializable type: static std::string ClassName() and
// static CNrbfObject Describe(const T&).
template <typename T>
struct CNrbfContract;

}  // namespace CSLib::Utility
