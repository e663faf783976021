/*
 * Checks that bytes in memory look like a shared object for this process before they are handed on
 * for loading. Check compares their ELF header with that of the library it runs in, which
 * HostHeader finds through an address inside it, and then walks the program headers. It stops at
 * the first failed test and leaves the reason in the caller's string if one was given.
 */
#include "engine/module/SharedObjectImage.h"

#include <cstring>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

namespace Engine {

namespace {

// Only its address matters; internal linkage keeps that address inside this library.
const int kSelfAnchor = 0;

bool Fail(std::string* whyNot, const char* reason)
{
    if (whyNot != nullptr) {
        *whyNot = reason;
    }
    return false;
}

// The header of the library this code runs in: it tells the word size, byte order and processor
// without a table of machines.
const ElfW(Ehdr) * HostHeader()
{
    Dl_info info{};
    if (dladdr(&kSelfAnchor, &info) == 0 || info.dli_fbase == nullptr) {
        return nullptr;
    }
    return static_cast<const ElfW(Ehdr)*>(info.dli_fbase);
}

}  // namespace

SharedObjectCheck SharedObjectImage::Check(std::span<const std::uint8_t> bytes, std::string* whyNot)
{
    // The 16 identification bytes are enough for the word size and byte order tests, which come
    // before the full header is read because its layout depends on the word size.
    if (bytes.size() < EI_NIDENT || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0) {
        Fail(whyNot, "the bytes are not an ELF file");
        return SharedObjectCheck::NotSharedObject;
    }
    const ElfW(Ehdr)* host = HostHeader();
    // Without a host header there is nothing to compare with, so the bytes are refused.
    if (host == nullptr) {
        Fail(whyNot, "the machine type of this process cannot be determined");
        return SharedObjectCheck::WrongMachine;
    }
    if (bytes[EI_CLASS] != host->e_ident[EI_CLASS] || bytes[EI_DATA] != host->e_ident[EI_DATA]) {
        Fail(whyNot, "the ELF file is built for another word size or byte order");
        return SharedObjectCheck::WrongMachine;
    }
    if (bytes.size() < sizeof(ElfW(Ehdr))) {
        Fail(whyNot, "the ELF header is cut short");
        return SharedObjectCheck::NotSharedObject;
    }
    ElfW(Ehdr) header;
    // Copied because the span need not be aligned for the header type.
    std::memcpy(&header, bytes.data(), sizeof header);
    if (header.e_ident[EI_VERSION] != EV_CURRENT || header.e_version != EV_CURRENT) {
        Fail(whyNot, "the ELF header has an unknown version");
        return SharedObjectCheck::NotSharedObject;
    }
    if (header.e_type != ET_DYN) {
        Fail(whyNot, "the ELF file is not a shared object");
        return SharedObjectCheck::NotSharedObject;
    }
    if (header.e_machine != host->e_machine) {
        Fail(whyNot, "the shared object is built for another processor");
        return SharedObjectCheck::WrongMachine;
    }
    // The loader reads the program headers first; they must lie inside the bytes.
    const std::uint64_t tableEnd =
        static_cast<std::uint64_t>(header.e_phoff) + std::uint64_t{header.e_phnum} * header.e_phentsize;
    if (header.e_phnum == 0 || header.e_phentsize != sizeof(ElfW(Phdr)) || header.e_phoff < sizeof header ||
        tableEnd > bytes.size()) {
        Fail(whyNot, "the ELF program header table is missing or lies outside the file");
        return SharedObjectCheck::NotSharedObject;
    }
    bool dynamic = false;
    for (std::size_t index = 0; index < header.e_phnum; ++index) {
        ElfW(Phdr) segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + index * sizeof segment, sizeof segment);
        if (segment.p_type == PT_DYNAMIC) {
            dynamic = true;
        }
        // Subtracting avoids a sum that could overflow: with 1000 bytes and an offset of 900, a
        // file size of 200 exceeds the 100 left and is refused.
        if (segment.p_type == PT_LOAD &&
            (segment.p_offset > bytes.size() || segment.p_filesz > bytes.size() - segment.p_offset)) {
            Fail(whyNot, "a loadable segment of the ELF file lies outside the file");
            return SharedObjectCheck::NotSharedObject;
        }
    }
    // The dynamic loader finds symbols and dependencies through this section, so an image without
    // it cannot serve as a module.
    if (!dynamic) {
        Fail(whyNot, "the ELF file has no dynamic section");
        return SharedObjectCheck::NotSharedObject;
    }
    return SharedObjectCheck::Ok;
}

}  // namespace Engine
