#pragma once

#include <string>
#include <vector>

namespace Engine {

// One call the game made into the in-process host side, as recorded for tests and logs:
// the host class, the method, and each argument as HostValue::Describe shows it.
struct HostCall {
    std::string className;
    std::string method;
    std::vector<std::string> args;
};

}  // namespace Engine
