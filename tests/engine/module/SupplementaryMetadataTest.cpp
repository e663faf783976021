/*
 * Tests documents that name a library, its version and a list of its symbols. Build makes the
 * bytes, SupplementaryMetadata::Read takes them apart again, and the registry checks them against
 * the libraries this process has loaded. Real symbol names are asked of the dynamic loader, so
 * they fit the running build. The registry is reached through static calls and remembers each
 * success, so every test that registers successfully uses a library of its own.
 */
#include "engine/module/SupplementaryMetadata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <gnu/libc-version.h>

#include "cslib/utility/Utf8.h"
#include "engine/core/ConsoleLog.h"
#include "engine/module/FrameworkLibraries.h"
#include "engine/module/SemanticVersion.h"
#include "engine/module/SupplementaryMetadataRegistry.h"

using Engine::BuildSupplementaryMetadata;
using Engine::FrameworkLibraries;
using Engine::MetadataMode;
using Engine::MetadataResult;
using Engine::SupplementaryMetadata;
using Engine::SupplementaryMetadataRegistry;

namespace {

// The exported (mangled) name of a function, as the dynamic loader knows it.
template <typename Function>
std::string SymbolOf(Function* function)
{
    // dladdr returns zero when the address lies in no loaded object, and leaves the name null when
    // no symbol matches it. Both cases come back as an empty string.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(function), &info) == 0 || info.dli_sname == nullptr) {
        return "";
    }
    return info.dli_sname;
}

// For documents that are meant to be valid. A refusal is reported with EXPECT, since the fatal
// ASSERT forms work only in functions returning void, and the test goes on with empty bytes
// instead of reading an empty optional.
std::vector<std::uint8_t> Build(const std::string& library, const std::string& version,
                                const std::vector<std::string>& items)
{
    std::optional<std::vector<std::uint8_t>> bytes = BuildSupplementaryMetadata(library, version, items);
    EXPECT_TRUE(bytes) << library << " " << version;
    return bytes.value_or(std::vector<std::uint8_t>{});
}

// Leaves out the reason text; tests that look at it call the registry directly.
MetadataResult Register(const std::vector<std::uint8_t>& bytes, MetadataMode mode)
{
    return SupplementaryMetadataRegistry::Register(bytes, mode);
}

// Asked of the library table rather than written out, so the tests follow a change of the
// framework version.
const std::string kFramework = FrameworkLibraries::FrameworkVersion().ToString();

}  // namespace

TEST(SupplementaryMetadataTest, BuiltDocumentsReadBack)
{
    // The last item is one character of three UTF-8 bytes: items may be any well-formed text, not
    // only C identifiers.
    const std::vector<std::string> items = {"_ZN6Engine4TimeC1Ev", "plain_c_symbol", "\xE4\xB8\xAD"};
    const std::vector<std::uint8_t> bytes = Build("cspUtility.dll", "0.1.0+7", items);
    // Starts as a failure, so the Ok expected below must have been written by Read.
    MetadataResult result = MetadataResult::BadFormat;
    const std::optional<SupplementaryMetadata> metadata = SupplementaryMetadata::Read(bytes, result);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(result, MetadataResult::Ok);
    EXPECT_EQ(metadata->libraryName, "cspUtility.dll");
    EXPECT_EQ(metadata->libraryVersion, "0.1.0+7");
    EXPECT_EQ(metadata->items, items);
    // An empty item list is still a valid document.
    EXPECT_TRUE(SupplementaryMetadata::Read(Build("engine", "1.0.0", {}), result));

    // What cannot be written is refused rather than written damaged.
    EXPECT_FALSE(BuildSupplementaryMetadata("", "1.0.0", {}));
    // The version must have all three parts here; the filling in that ParseLenient does for a
    // short text is not applied.
    EXPECT_FALSE(BuildSupplementaryMetadata("engine", "1.0", {}));
    EXPECT_FALSE(BuildSupplementaryMetadata("engine", "1.0.0", {""}));
    // The explicit length of 3 keeps the NUL inside the string; built from the bare literal it
    // would end after "a".
    EXPECT_FALSE(BuildSupplementaryMetadata("engine", "1.0.0", {std::string("a\0b", 3)}));
    // The byte 0xFF occurs nowhere in well-formed UTF-8.
    EXPECT_FALSE(BuildSupplementaryMetadata("engine", "1.0.0", {"\xFF"}));
    // One byte past the longest text allowed.
    EXPECT_FALSE(
        BuildSupplementaryMetadata("engine", "1.0.0", {std::string(SupplementaryMetadata::kMaxTextBytes + 1, 'a')}));
}

TEST(SupplementaryMetadataTest, DamagedDocumentsAreBadFormat)
{
    const std::vector<std::uint8_t> good = Build("engine", "1.0.0", {"one", "two"});
    // Starts as Ok, the opposite of what the loop expects, so Read has to set it.
    MetadataResult result = MetadataResult::Ok;
    // Every cut of a good document is damaged.
    for (std::size_t size = 0; size < good.size(); ++size) {
        SCOPED_TRACE(size);
        // The sizes run from 0 to one less than the full length; the whole document is left out
        // because it reads well.
        EXPECT_FALSE(SupplementaryMetadata::Read(std::span(good.data(), size), result));
        EXPECT_EQ(result, MetadataResult::BadFormat);
    }
    // Overwrites bytes in a copy and never changes the size, so offset plus replacement must fit
    // inside the good document.
    auto changed = [&good](std::size_t offset, std::vector<std::uint8_t> replacement) {
        std::vector<std::uint8_t> bytes = good;
        std::memcpy(bytes.data() + offset, replacement.data(), replacement.size());
        return bytes;
    };
    // The document must end exactly at its last item, so even a single zero byte more is refused.
    std::vector<std::uint8_t> trailing = good;
    trailing.push_back(0);
    // The offsets follow the layout: magic at 0, format version at 4, name length at 8, the six
    // bytes of "engine" at 12, version length at 18, "1.0.0" at 22 and the item count at 8 + 4 + 6
    // + 4 + 5 = 27. Numbers are little-endian, so {0, 1, 0, 0} claims a name of 256 bytes. A
    // different library name or version in the good document moves the count and these offsets
    // with it.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
        MetadataResult expected;
    } cases[] = {
        {"other magic", changed(0, {'P', 'S', 'M', 'X'}), MetadataResult::BadFormat},
        {"format version 2", changed(4, {2, 0, 0, 0}), MetadataResult::UnsupportedFormatVersion},
        {"format version 0", changed(4, {0, 0, 0, 0}), MetadataResult::UnsupportedFormatVersion},
        {"negative name length", changed(8, {0xff, 0xff, 0xff, 0xff}), MetadataResult::BadFormat},
        {"zero name length", changed(8, {0, 0, 0, 0}), MetadataResult::BadFormat},
        {"name longer than the input", changed(8, {0, 1, 0, 0}), MetadataResult::BadFormat},
        {"count beyond the input", changed(8 + 4 + 6 + 4 + 5, {0xff, 0xff, 0xff, 0x7f}), MetadataResult::BadFormat},
        {"negative count", changed(8 + 4 + 6 + 4 + 5, {0xff, 0xff, 0xff, 0xff}), MetadataResult::BadFormat},
        {"NUL in an item", changed(good.size() - 1, {0}), MetadataResult::BadFormat},
        {"broken UTF-8 in an item", changed(good.size() - 1, {0xC3}), MetadataResult::BadFormat},
        {"a byte after the last item", trailing, MetadataResult::BadFormat},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::string why;
        EXPECT_FALSE(SupplementaryMetadata::Read(testCase.bytes, result, &why));
        EXPECT_EQ(result, testCase.expected);
        EXPECT_FALSE(why.empty());
        // The registry has to pass on the reader's verdict unchanged, not turn it into an answer
        // of its own.
        EXPECT_EQ(Register(testCase.bytes, MetadataMode::Superset), testCase.expected);
    }
}

TEST(SupplementaryMetadataTest, TheEngineLibraryIsRegisteredOnceForItsVersion)
{
    // The order of the steps matters: the refusals come first, because after the one success any
    // further document for this library is answered with AlreadyRegistered.
    const std::string symbol = SymbolOf(&Engine::BuildSupplementaryMetadata);
    ASSERT_FALSE(symbol.empty());
    EXPECT_EQ(Register(Build("Engine.dll", "0.0.9", {symbol}), MetadataMode::Superset),
              MetadataResult::VersionMismatch);
    // A prerelease suffix makes it another version, unlike the build metadata accepted below.
    EXPECT_EQ(Register(Build("Engine.dll", kFramework + "-rc.1", {symbol}), MetadataMode::Superset),
              MetadataResult::VersionMismatch);
    // A refused document leaves no record behind.
    EXPECT_FALSE(SupplementaryMetadataRegistry::Find("engine"));

    // Build metadata names another build of the same version.
    EXPECT_EQ(Register(Build("Engine.dll", kFramework + "+20261223", {symbol}), MetadataMode::Exact),
              MetadataResult::Ok);
    // Lookup ignores case and does without the ".dll" ending, while the record keeps the file name
    // as the document gave it.
    const auto record = SupplementaryMetadataRegistry::Find("ENGINE");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->fileName, "Engine.dll");
    EXPECT_EQ(record->itemCount, 1u);
    EXPECT_EQ(record->missingCount, 0u);
    // "engine" and "Engine.dll" lead to the same record, so this counts as a second registration
    // even with no items.
    EXPECT_EQ(Register(Build("engine", kFramework, {}), MetadataMode::Superset), MetadataResult::AlreadyRegistered);
}

TEST(SupplementaryMetadataTest, ExactModeWantsEveryItemInTheLibraryItselfSupersetDoesNot)
{
    const std::string own = SymbolOf(&CSLib::Utility::Utf8::IsWellFormed);
    const std::string engineSymbol = SymbolOf(&Engine::BuildSupplementaryMetadata);
    ASSERT_FALSE(own.empty());
    // The engine's symbol is visible through the engine, never as the utility library's own.
    const std::vector<std::string> items = {own, engineSymbol, "no_such_symbol_anywhere"};
    std::string why;
    // Of the three items only the library's own symbol is found. The engine's symbol and the
    // invented one make the two that the message counts.
    EXPECT_EQ(
        SupplementaryMetadataRegistry::Register(Build("cspUtility.dll", kFramework, items), MetadataMode::Exact, &why),
        MetadataResult::DescribesMissingItems);
    EXPECT_NE(why.find("2 described items"), std::string::npos) << why;
    EXPECT_FALSE(SupplementaryMetadataRegistry::Find("cspUtility.dll"));

    // This can succeed only because the refused attempt above left nothing registered.
    EXPECT_EQ(Register(Build("cspUtility.dll", kFramework, items), MetadataMode::Superset), MetadataResult::Ok);
    // The library is also found under a second name that differs from the file name in the
    // document.
    const auto record = SupplementaryMetadataRegistry::Find("cslib_utility");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->mode, MetadataMode::Superset);
    EXPECT_EQ(record->itemCount, 3u);
    // Superset mode finds the same two items missing as Exact did, but records the number instead
    // of refusing.
    EXPECT_EQ(record->missingCount, 2u);
}

TEST(SupplementaryMetadataTest, PlatformLibrariesAndLibrariesThisProcessDoesNotHold)
{
    // The C library carries its own version.
    const std::optional<Engine::SemanticVersion> libc = Engine::SemanticVersion::ParseLenient(gnu_get_libc_version());
    // The C library reports a short version such as "2.39", which a strict parse refuses. The
    // lenient parse completes it to 2.39.0, and that printed form is what Build accepts.
    ASSERT_TRUE(libc);
    EXPECT_EQ(Register(Build("StdSystem.dll", "1.0.0", {"getpid"}), MetadataMode::Exact),
              MetadataResult::VersionMismatch);
    // Both functions are exported by the C library itself, so even Exact mode finds them.
    EXPECT_EQ(Register(Build("StdSystem.dll", libc->ToString(), {"getpid", "open"}), MetadataMode::Exact),
              MetadataResult::Ok);

    // A library that is in the table but not loaded gives the same answer as an unknown one.
    const struct {
        const char* library;
        const char* version;
        MetadataResult expected;
    } cases[] = {
        {"Nowhere.dll", "1.0.0", MetadataResult::LibraryNotFound},
        {"Tweening.dll", "1.0.0", MetadataResult::LibraryNotFound},  // known, not loaded here
        {"u3dUI.dll", "0.1.0", MetadataResult::LibraryNotFound},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.library);
        EXPECT_EQ(Register(Build(testCase.library, testCase.version, {"x"}), MetadataMode::Superset),
                  testCase.expected);
    }
    EXPECT_EQ(Register({}, MetadataMode::Superset), MetadataResult::BadFormat);  // a file found nowhere
    // The free function must answer as the registry does.
    EXPECT_EQ(Engine::RegisterSupplementaryMetadata({}, MetadataMode::Superset), MetadataResult::BadFormat);
}

// Absent metadata is normal (a package without those libraries' files); only damaged or
// mismatching metadata is worth an error line.
TEST(SupplementaryMetadataTest, OnlyRefusedMetadataIsAnErrorLine)
{
    std::vector<std::string> errors;
    // The callback holds a reference to the local list, so the handler has to be removed before
    // this test returns.
    const Engine::ConsoleLog::Handler handler(
        &errors, [&errors](const std::string& text, const std::string&, Engine::LogType type) {
            if (type == Engine::LogType::Error) {
                errors.push_back(text);
            }
        });
    Engine::ConsoleLog::MessageLogged() += handler;
    std::string whyNot;
    EXPECT_EQ(SupplementaryMetadataRegistry::Register({}, MetadataMode::Superset, &whyNot), MetadataResult::BadFormat);
    EXPECT_EQ(whyNot, "no metadata bytes");
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The result code is the same as for no bytes at all; only the logged line tells the two cases
    // apart.
    EXPECT_EQ(Register({'x', 'y'}, MetadataMode::Superset), MetadataResult::BadFormat);
    // Removed before the ASSERT below, which leaves the function at once when it fails.
    Engine::ConsoleLog::MessageLogged() -= handler;
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("not a metadata document"), std::string::npos) << errors[0];
}

TEST(SupplementaryMetadataTest, TheLibraryTableCoversTheLaunchersList)
{
    const char* launcherList[] = {"BehaviourTree.Runtime.dll",
                                  "Tweening.dll",
                                  "StdCoreExtensions.dll",
                                  "StdSystem.dll",
                                  "ProtoSerializer.dll",
                                  "cspUtility.dll",
                                  "StdCore.dll",
                                  "u3dUtility.dll",
                                  "cspSecurity.dll",
                                  "u3dUI.dll",
                                  "Assembly-CSharp-firstpass.dll"};
    for (const char* name : launcherList) {
        EXPECT_NE(FrameworkLibraries::Find(name), nullptr) << name;
    }
    // Case is ignored in the name and in its ending alike.
    EXPECT_EQ(FrameworkLibraries::Find("cspsecurity.DLL")->sharedObject, "libcslib_security.so");
}
