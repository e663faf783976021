#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace Engine {

enum class SharedObjectCheck {
    Ok,
    NotSharedObject,  // not an ELF file, a damaged header, or an ELF file that is no shared object
    WrongMachine,     // a shared object built for another word size, byte order or processor
};

// Looks at the header of bytes that should be a shared object for this process before they are
// handed to the dynamic loader, so that garbage gets a clear answer.
//
//   std::string why;
//   if (SharedObjectImage::Check(bytes, &why) != SharedObjectCheck::Ok) { LogError(why); }
class SharedObjectImage {
public:
    static SharedObjectCheck Check(std::span<const std::uint8_t> bytes, std::string* whyNot = nullptr);
};

}  // namespace Engine
