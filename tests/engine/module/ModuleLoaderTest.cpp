/*
 * Loads engine modules from bytes in memory and checks each way a load can end. The header check
 * of `SharedObjectImage` comes first, then the system's dynamic loader, then the module's own
 * entry point, interface version and registration. A module that registers adds a component type
 * to `ComponentRegistry`, which scene documents and code can then use by name. Loaded modules stay
 * for the life of the process, so the tests compare the registry and module list with what they
 * found at the start.
 */
#include "engine/module/ModuleLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <elf.h>
#include <link.h>

#include "engine/core/Behaviour.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/module/SharedObjectImage.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/SceneDocument.h"

using Engine::ModuleLoader;
using Engine::ModuleLoadResult;
using Engine::SharedObjectCheck;
using Engine::SharedObjectImage;

namespace {

// Reads raw bytes without skipping white space. A file that cannot be opened gives an empty
// vector, so callers check the size or the result before relying on the content.
std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Changes a header at the start of the bytes through a copy, because a byte buffer promises no
// alignment for `Header`. The buffer must hold at least one whole header. Callers name `Header`
// explicitly, which lets a lambda without captures convert to the function pointer.
template <typename Header>
void Patch(std::vector<std::uint8_t>& bytes, void (*change)(Header&))
{
    Header header;
    std::memcpy(&header, bytes.data(), sizeof header);
    change(header);
    std::memcpy(bytes.data(), &header, sizeof header);
}

class ModuleLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
    }
    void TearDown() override { Engine::PlayerLoop::Instance().Reset(); }

    // Registry entry of the type that the test module registers. Comparing this pointer before and
    // after a load shows whether the registration changed.
    static const Engine::ComponentRegistry::TypeEntry* Spinner()
    {
        return Engine::ComponentRegistry::Instance().Find("ModuleSpinner");
    }
};

}  // namespace

TEST_F(ModuleLoaderTest, AModuleLoadedFromMemoryRegistersABehaviourThatRuns)
{
    const std::vector<std::uint8_t> bytes = ReadFile(PELAGO_TESTMODULE_PATH);
    ASSERT_GT(bytes.size(), 1000u);
    std::string why;
    // `Ok` requires that these bytes have not been loaded before in this process. A second load
    // answers `AlreadyLoaded`, as the end of this test shows.
    ASSERT_EQ(ModuleLoader::LoadFromBytes(bytes, "testmodule", &why), ModuleLoadResult::Ok) << why;
    const Engine::ComponentRegistry::TypeEntry* spinner = Spinner();
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->fields.count("step"), 1u);

    // A template document names the module's type; the engine builds it with its field and steps it.
    Engine::SceneDocument document = Engine::SceneDocument::ReadTemplate(R"({"object": {"name": "spinner",
        "components": [{"type": "ModuleSpinner", "fields": {"step": 5}}]}})");
    ASSERT_TRUE(document.Ok()) << document.ErrorText();
    EXPECT_EQ(document.SkippedCount(), 0u);
    std::vector<std::unique_ptr<Engine::SceneObject>> roots = document.TakeRoots();
    ASSERT_EQ(roots.size(), 1u);
    Engine::SceneObject* object = Engine::SceneObject::Instantiate(*roots.front());
    ASSERT_NE(object, nullptr);
    Engine::PlayerLoop::Instance().RunFrames(3);
    // The document sets `step` to 5 and three frames have run, so the tag reads 15.
    EXPECT_EQ(object->Tag(), "spinning:15");

    // Created by name without a document, too.
    Engine::SceneObject& plain = Engine::SceneObject::Create("plain");
    Engine::Component& attached = spinner->attach(plain);
    // The cast also shows that engine and module agree on the type `Behaviour`, although the
    // object was created by code in the module.
    EXPECT_NE(dynamic_cast<Engine::Behaviour*>(&attached), nullptr);
    Engine::PlayerLoop::Instance().RunFrames(2);
    // No fields were given here, so the step is 1 and two frames make 2.
    EXPECT_EQ(plain.Tag(), "spinning:2");

    bool listed = false;
    for (const ModuleLoader::LoadedModule& module : ModuleLoader::LoadedModules()) {
        if (module.name == "testmodule") {
            listed = true;
            EXPECT_TRUE(module.registered);
            EXPECT_EQ(module.abiVersion, Engine::kModuleAbiVersion);
        }
    }
    EXPECT_TRUE(listed);

    // The same bytes again register nothing twice.
    EXPECT_EQ(ModuleLoader::LoadFromBytes(bytes, "testmodule-again"), ModuleLoadResult::AlreadyLoaded);
    // The other name made no difference: the bytes were recognised, and the registry still holds
    // the same entry.
    EXPECT_EQ(Spinner(), spinner);
}

TEST_F(ModuleLoaderTest, ModulesThatCannotBeUsedAreRefusedWithTheReason)
{
    // May or may not be null, depending on which tests ran earlier in the process, so the end
    // compares with this value and not with `nullptr`.
    const Engine::ComponentRegistry::TypeEntry* before = Spinner();
    const struct {
        const char* path;
        ModuleLoadResult expected;
        const char* reason;
    } cases[] = {
        {PELAGO_TESTMODULE_NOENTRY_PATH, ModuleLoadResult::EntryPointMissing, "pelago_module_register"},
        {PELAGO_TESTMODULE_OTHERABI_PATH, ModuleLoadResult::AbiMismatch, "module interface"},
        {PELAGO_TESTMODULE_REFUSES_PATH, ModuleLoadResult::RegistrationFailed, "answered false"},
    };
    // Each module passes the dynamic loader and fails one step further on: it has no entry point,
    // has another interface version, or answers false when asked to register.
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.path);
        std::string why;
        EXPECT_EQ(ModuleLoader::LoadFromBytes(ReadFile(testCase.path), testCase.path, &why), testCase.expected);
        EXPECT_NE(why.find(testCase.reason), std::string::npos) << why;
        // They stay loaded, and the same bytes again get the same refusal.
        EXPECT_EQ(ModuleLoader::LoadFromBytes(ReadFile(testCase.path), "again", &why), testCase.expected);
        // The second attempt keeps the first result code, but its text says that these bytes were
        // refused earlier.
        EXPECT_NE(why.find("refused before"), std::string::npos) << why;
    }
    // None of them got as far as registering a type.
    EXPECT_EQ(Spinner(), before);
}

TEST_F(ModuleLoaderTest, BytesThatAreNoSharedObjectOfThisMachineNeverReachTheLoader)
{
    const std::vector<std::uint8_t> module = ReadFile(PELAGO_TESTMODULE_PATH);
    // The untouched module passes, so each refusal below is due to the one change made to it.
    ASSERT_EQ(SharedObjectImage::Check(module), SharedObjectCheck::Ok);
    // Works on a copy, so the changes of one case do not carry over into the next.
    auto patched = [&module](auto change) {
        std::vector<std::uint8_t> bytes = module;
        Patch<ElfW(Ehdr)>(bytes, change);
        return bytes;
    };
    const std::string text = "MZ this is not a module";
    const struct {
        const char* name;
        // The cut at 40 bytes ends inside the ELF header, which is 64 bytes long on a 64-bit
        // machine. The cut at 1024 leaves the header whole but not the content it describes.
        std::vector<std::uint8_t> bytes;
        ModuleLoadResult expected;
    } cases[] = {
        {"empty", {}, ModuleLoadResult::NotSharedObject},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end()), ModuleLoadResult::NotSharedObject},
        {"magic only", {0x7f, 'E', 'L', 'F'}, ModuleLoadResult::NotSharedObject},
        {"header cut short", std::vector<std::uint8_t>(module.begin(), module.begin() + 40),
         ModuleLoadResult::NotSharedObject},
        {"first kilobyte only", std::vector<std::uint8_t>(module.begin(), module.begin() + 1024),
         ModuleLoadResult::NotSharedObject},
        {"other word size", patched([](ElfW(Ehdr) & h) {
             // Flips to whichever class the module does not have, so the case holds on 32-bit and
             // 64-bit builds alike. Byte order and processor are changed in the same way.
             h.e_ident[EI_CLASS] = h.e_ident[EI_CLASS] == ELFCLASS64 ? ELFCLASS32 : ELFCLASS64;
         }),
         ModuleLoadResult::WrongMachine},
        {"other byte order", patched([](ElfW(Ehdr) & h) {
             h.e_ident[EI_DATA] = h.e_ident[EI_DATA] == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;
         }),
         ModuleLoadResult::WrongMachine},
        {"other processor", patched([](ElfW(Ehdr) & h) { h.e_machine = h.e_machine == EM_RISCV ? EM_S390 : EM_RISCV; }),
         ModuleLoadResult::WrongMachine},
        {"relocatable object", patched([](ElfW(Ehdr) & h) { h.e_type = ET_REL; }), ModuleLoadResult::NotSharedObject},
        {"executable", patched([](ElfW(Ehdr) & h) { h.e_type = ET_EXEC; }), ModuleLoadResult::NotSharedObject},
        {"program headers beyond the end", patched([](ElfW(Ehdr) & h) { h.e_phoff = 0x7fffffff; }),
         ModuleLoadResult::NotSharedObject},
        {"no program headers", patched([](ElfW(Ehdr) & h) { h.e_phnum = 0; }), ModuleLoadResult::NotSharedObject},
    };
    const std::size_t loadedBefore = ModuleLoader::LoadedModules().size();
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::string why;
        EXPECT_EQ(ModuleLoader::LoadFromBytes(testCase.bytes, testCase.name, &why), testCase.expected);
        EXPECT_NE(why.find(testCase.name), std::string::npos) << why;
    }
    // No refused case may leave an entry behind, unlike the modules of the test above, which stay
    // loaded.
    EXPECT_EQ(ModuleLoader::LoadedModules().size(), loadedBefore);
}

TEST_F(ModuleLoaderTest, TheDynamicLoadersRefusalIsReported)
{
    // This test program is a position-independent executable: its header passes the check, and
    // the dynamic loader refuses to load it as a module.
    const std::vector<std::uint8_t> program = ReadFile("/proc/self/exe");
    ElfW(Ehdr) header;
    ASSERT_GE(program.size(), sizeof header);
    std::memcpy(&header, program.data(), sizeof header);
    // Position-independent executables and shared objects carry the same ELF type, so the header
    // check cannot tell them apart. With a fixed-position build, the bytes would be refused before
    // they reach the dynamic loader.
    ASSERT_EQ(header.e_type, ET_DYN) << "the build makes this test program position-independent";
    std::string why;
    EXPECT_EQ(ModuleLoader::LoadFromBytes(program, "program", &why), ModuleLoadResult::LoadFailed);
    EXPECT_NE(why.find("LoadFailed"), std::string::npos) << why;
    // The text must be longer than the fixed opening, which means that a reason follows it.
    EXPECT_GT(why.size(), std::string("Module \"program\" not loaded (LoadFailed): ").size()) << why;
}
