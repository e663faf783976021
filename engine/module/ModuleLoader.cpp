/*
 * Turns the bytes of a shared object into a loaded, registered module and remembers it for the
 * rest of the process. LoadFromBytes checks the image, looks for its SHA-256 digest among earlier
 * records, copies the bytes into a sealed memory file, opens that through the dynamic loader, and
 * calls the module's version function before its registration function. The records live in one
 * process-wide state behind a mutex, which is released around the registration call. A module that
 * fails at its entry points, interface version or registration keeps its record.
 */
#include "engine/module/ModuleLoader.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/mman.h>
#include <unistd.h>

#include "engine/core/ConsoleLog.h"
#include "engine/module/SharedObjectImage.h"

namespace Engine {

namespace {

using Digest = std::array<std::uint8_t, 32>;

// One module the dynamic loader accepted. Records are appended and never erased, and nothing
// closes their handle or descriptor, so an index into the list stays good.
struct ModuleRecord {
    ModuleLoader::LoadedModule module;
    Digest digest{};
    void* handle = nullptr;
    int fd = -1;
    ModuleLoadResult result = ModuleLoadResult::Ok;
};

struct LoaderState {
    std::mutex mutex;
    std::vector<ModuleRecord> modules;
};

LoaderState& State()
{
    static LoaderState state;
    return state;
}

Digest DigestOf(std::span<const std::uint8_t> bytes)
{
    Digest digest{};
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr);
    return digest;
}

ModuleLoadResult Refuse(ModuleLoadResult result, const std::string& name, const std::string& reason,
                        std::string* whyNot)
{
    std::string text = "Module \"" + name + "\" not loaded (" +
                       std::string(CSLib::Utility::EnumName(result).value_or("?")) + "): " + reason;
    // The text goes in as an argument, so braces in a module name or loader message are not read
    // as placeholders.
    ConsoleLog::Error("{0}", {text});
    if (whyNot != nullptr) {
        *whyNot = std::move(text);
    }
    return result;
}

std::string DlError()
{
    const char* text = dlerror();
    return text != nullptr ? text : "unknown dynamic loader error";
}

// An anonymous memory file holding the bytes, sealed so that nothing changes the code once it
// has been handed over. -1 with `reason` set on failure.
int MakeMemoryFile(std::span<const std::uint8_t> bytes, const std::string& name, std::string& reason)
{
    const int fd = memfd_create(name.empty() ? "module" : name.c_str(), MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        reason = std::string("memfd_create: ") + std::strerror(errno);
        return -1;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // A count of zero sets no errno, so it is reported as EIO. The reason is built before
        // close, which may change errno.
        if (count <= 0) {
            reason = std::string("writing the memory file: ") + std::strerror(count < 0 ? errno : EIO);
            close(fd);
            return -1;
        }
        written += static_cast<std::size_t>(count);
    }
    // Sealing has to follow the last write, since F_SEAL_WRITE blocks later ones. F_SEAL_SEAL then
    // fixes the set of seals.
    if (fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        reason = std::string("sealing the memory file: ") + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

ModuleLoadResult ModuleLoader::LoadFromBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                                             std::string* whyNot)
{
    std::string reason;
    switch (SharedObjectImage::Check(bytes, &reason)) {
    case SharedObjectCheck::Ok:
        break;
    case SharedObjectCheck::NotSharedObject:
        return Refuse(ModuleLoadResult::NotSharedObject, name, reason, whyNot);
    case SharedObjectCheck::WrongMachine:
        return Refuse(ModuleLoadResult::WrongMachine, name, reason, whyNot);
    }

    LoaderState& state = State();
    // Held from the search to the push of the record, so two threads with the same bytes cannot
    // both load them.
    std::unique_lock lock(state.mutex);
    const Digest digest = DigestOf(bytes);
    for (const ModuleRecord& record : state.modules) {
        // Only refusals made after loading are recorded. A failed memory file or dlopen leaves no
        // record, so the same bytes may be tried again, for instance once a missing dependency is
        // there.
        if (record.digest == digest && record.result != ModuleLoadResult::Ok) {
            return Refuse(record.result, name,
                          "these bytes were loaded and refused before as \"" + record.module.name + "\"", whyNot);
        }
        if (record.digest == digest) {
            ConsoleLog::Warning("Module \"{0}\" is already loaded as \"{1}\"", {name, record.module.name});
            return ModuleLoadResult::AlreadyLoaded;
        }
    }

    const int fd = MakeMemoryFile(bytes, name, reason);
    if (fd < 0) {
        return Refuse(ModuleLoadResult::MemoryFileFailed, name, reason, whyNot);
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    dlerror();
    // RTLD_NOW makes unresolved functions fail here instead of at their first call. RTLD_LOCAL
    // keeps the module's symbols out of the lookups of later modules, which export the same two
    // names.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        close(fd);
        return Refuse(ModuleLoadResult::LoadFailed, name, DlError(), whyNot);
    }
    // The dynamic loader knows the module by its path, so a later module handed the same
    // descriptor number would be taken for this one: the descriptor stays open for the process.
    for (const ModuleRecord& record : state.modules) {
        if (record.handle == handle) {
            close(fd);
            return Refuse(ModuleLoadResult::LoadFailed, name,
                          "the dynamic loader answered with the module \"" + record.module.name + "\" loaded before",
                          whyNot);
        }
    }

    // From here on the module stays loaded whatever happens: its initialisers have run and may
    // have handed out pointers into it.
    ModuleRecord record;
    record.module.name = name;
    record.digest = digest;
    record.handle = handle;
    record.fd = fd;
    auto* abiFunction = reinterpret_cast<std::uint32_t (*)()>(dlsym(handle, kModuleAbiSymbol));
    auto* registerFunction = reinterpret_cast<bool (*)(ModuleContext*)>(dlsym(handle, kModuleRegisterSymbol));
    if (abiFunction == nullptr || registerFunction == nullptr) {
        record.result = ModuleLoadResult::EntryPointMissing;
        state.modules.push_back(std::move(record));
        return Refuse(
            ModuleLoadResult::EntryPointMissing, name,
            std::string("it exports no ") + (abiFunction == nullptr ? kModuleAbiSymbol : kModuleRegisterSymbol),
            whyNot);
    }
    record.module.abiVersion = abiFunction();
    // The registration function reads a ModuleContext, whose layout this number stands for, so a
    // mismatch must stop the load before that call. A module answering 2 while kModuleAbiVersion
    // is 1 is refused with both numbers in the message.
    if (record.module.abiVersion != kModuleAbiVersion) {
        const std::uint32_t found = record.module.abiVersion;
        record.result = ModuleLoadResult::AbiMismatch;
        state.modules.push_back(std::move(record));
        return Refuse(ModuleLoadResult::AbiMismatch, name,
                      "it is built for module interface " + std::to_string(found) + ", this engine has " +
                          std::to_string(kModuleAbiVersion),
                      whyNot);
    }

    ModuleContext context;
    context.moduleName = name;
    context.components = &ComponentRegistry::Instance();
    // The registration may call back into the engine (and the registry may log): not under the lock.
    const std::size_t index = state.modules.size();
    state.modules.push_back(std::move(record));
    lock.unlock();
    const bool registered = registerFunction(&context);
    lock.lock();
    // Other loads may have grown the vector while the lock was free, moving its elements, so the
    // record is found again by index.
    state.modules[index].module.registered = registered;
    if (!registered) {
        state.modules[index].result = ModuleLoadResult::RegistrationFailed;
        lock.unlock();
        return Refuse(ModuleLoadResult::RegistrationFailed, name, "its registration function answered false", whyNot);
    }
    ConsoleLog::Info("Module \"{0}\" loaded", name);
    return ModuleLoadResult::Ok;
}

// Hands out copies made under the lock. Modules refused after loading are listed too, with
// registered false, and so is one whose registration is still running. abiVersion stays 0 when an
// entry point was missing.
std::vector<ModuleLoader::LoadedModule> ModuleLoader::LoadedModules()
{
    LoaderState& state = State();
    std::lock_guard lock(state.mutex);
    std::vector<LoadedModule> modules;
    for (const ModuleRecord& record : state.modules) {
        modules.push_back(record.module);
    }
    return modules;
}

}  // namespace Engine
