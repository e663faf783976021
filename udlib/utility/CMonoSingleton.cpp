/*
 * Demangles a type's name and cuts off the scopes around it, leaving the bare class name.
 */
#include "udlib/utility/CMonoSingleton.h"

#include <cstdlib>
#include <memory>

#include <cxxabi.h>

namespace UDLib::Utility::MonoSingletonDetail {

std::string TypeName(const std::type_info& type)
{
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so std::free releases it, not delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = (status == 0 && demangled) ? std::string(demangled.get()) : std::string(type.name());
    // Template arguments may hold "::" too; the class's own name is after the last one outside them.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t index = 0; index < name.size(); ++index) {
        char c = name[index];
        if (c == '<') {
            ++depth;
        } else if (c == '>') {
            --depth;
        } else if (depth == 0 && c == ':' && index + 1 < name.size() && name[index + 1] == ':') {
            // For "A::B<C::D>" start ends at 3, which gives "B<C::D>"; the "::" inside the
            // brackets is passed over at depth 1.
            start = index + 2;
        }
    }
    return name.substr(start);
}

}  // namespace UDLib::Utility::MonoSingletonDetail
