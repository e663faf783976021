/*
 * Turns the calling thread's return addresses into readable text. Capture collects the addresses,
 * has glibc turn them into symbol lines and passes each to DescribeFrame, which cuts out module
 * and symbol and demangles the name. No state is kept between calls.
 */
#include "engine/core/StackTrace.h"

#include <cstdlib>
#include <memory>

#include <cxxabi.h>
#include <execinfo.h>

namespace Engine {

namespace {

std::string Demangle(const std::string& name)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status),
                                                     std::free);
    // A name that does not demangle, such as the C symbol "main", comes back unchanged.
    return status == 0 && demangled ? std::string(demangled.get()) : name;
}

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string StackTrace::DescribeFrame(const std::string& symbolLine)
{
    // glibc writes "module(symbol+offset) [address]"; symbol and offset may be missing.
    const std::size_t open = symbolLine.find('(');
    const std::size_t close = symbolLine.find(')', open == std::string::npos ? 0 : open);
    if (open == std::string::npos || close == std::string::npos) {
        return "  at " + symbolLine;
    }
    const std::string module = BaseName(symbolLine.substr(0, open));
    const std::string inside = symbolLine.substr(open + 1, close - open - 1);
    const std::size_t plus = inside.find('+');
    const std::string symbol = inside.substr(0, plus);
    // Without a symbol the bracketed address stands in: "/lib/libx.so(+0x1f) [0x7f00]" becomes "
    // at [0x7f00] (libx.so)".
    if (symbol.empty()) {
        const std::size_t bracket = symbolLine.find('[', close);
        const std::string address = bracket == std::string::npos ? inside : symbolLine.substr(bracket);
        return "  at " + address + " (" + module + ")";
    }
    return "  at " + Demangle(symbol) + " (" + module + ")";
}

// Inlining would make the return address below belong to a different caller.
[[gnu::noinline]] std::string StackTrace::Capture(int skipFrames)
{
    // The two extra slots leave room for Capture's own frame and an interceptor's.
    void* frames[kMaxFrames + 2];
    const int count = backtrace(frames, kMaxFrames + 2);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), std::free);
    std::string text;
    // The caller's frame is found by its return address: a sanitizer's interceptor of backtrace
    // adds a frame of its own before Capture's.
    void* const caller = __builtin_return_address(0);
    // Used when no address matches: frame 0 is then taken to be Capture itself.
    int callerFrame = 1;
    for (int i = 0; i < count; ++i) {
        if (frames[i] == caller) {
            callerFrame = i;
            break;
        }
    }
    const int first = callerFrame + (skipFrames < 0 ? 0 : skipFrames);
    for (int i = first; i < count && i - first < kMaxFrames; ++i) {
        // backtrace_symbols returns null when it cannot allocate; the frames are then still
        // counted out as "?".
        text += symbols ? DescribeFrame(symbols.get()[i]) : std::string("  at ?");
        text += '\n';
    }
    return text;
}

}  // namespace Engine
