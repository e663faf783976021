#pragma once

#include <string>

namespace Engine {

// The calling thread's stack as text, one frame a line ("  at Namespace::Function(int) (libengine.so)"),
// innermost first. Names are demangled; frames without a symbol show their module and address.
//
//   std::string trace = Engine::StackTrace::Capture(1);   // without the caller's own frame
class StackTrace {
public:
    StackTrace() = delete;

    // At most this many frames are kept, so a deep recursion cannot make a huge message.
    static constexpr int kMaxFrames = 64;

    // `skipFrames` frames above Capture itself are left out.
    static std::string Capture(int skipFrames = 0);
    // One line of backtrace_symbols output ("module(mangled+0x1f) [0x...]") in readable form.
    static std::string DescribeFrame(const std::string& symbolLine);
};

}  // namespace Engine
