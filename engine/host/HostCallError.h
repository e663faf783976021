#pragma once

#include <stdexcept>
#include <string>

namespace Engine {

// A host call that cannot be made: an unknown class, method or field, arguments of the wrong
// kinds, or a host method that failed. The caller catches it; the bridge has already written
// an error line.
class HostCallError : public std::runtime_error {
public:
    explicit HostCallError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace Engine
