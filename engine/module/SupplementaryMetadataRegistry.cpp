/*
 * Keeps the process-wide list of accepted metadata, one record per library. Register decodes the
 * bytes, parses the version, resolves the library and its loaded handle and compares versions;
 * then, under the mutex, it looks for an earlier record and counts missing items before it
 * appends. Find and All take the same mutex and return copies.
 */
#include "engine/module/SupplementaryMetadataRegistry.h"

#include <mutex>

#include "engine/core/ConsoleLog.h"
#include "engine/module/FrameworkLibraries.h"
#include "engine/module/SemanticVersion.h"

namespace Engine {

namespace {

struct RegistryState {
    // Guards records. It is not recursive, so nothing called while it is held may enter Register,
    // Find or All.
    std::mutex mutex;
    std::vector<SupplementaryMetadataRegistry::Record> records;
};

RegistryState& State()
{
    // Built on the first call, which the language makes thread-safe, so it is ready even for
    // callers that run during static initialization.
    static RegistryState state;
    return state;
}

MetadataResult Refuse(MetadataResult result, const std::string& library, const std::string& reason, std::string* whyNot)
{
    std::string text = "Supplementary metadata" + (library.empty() ? std::string() : " for \"" + library + "\"") +
                       " not registered (" + std::string(CSLib::Utility::EnumName(result).value_or("?")) +
                       "): " + reason;
    // The text goes in as an argument, not as the format, because it can contain names from the
    // document with braces in them.
    ConsoleLog::Error("{0}", {text});
    if (whyNot != nullptr) {
        *whyNot = std::move(text);
    }
    return result;
}

}  // namespace

MetadataResult SupplementaryMetadataRegistry::Register(std::span<const std::uint8_t> bytes, MetadataMode mode,
                                                       std::string* whyNot)
{
    MetadataResult result = MetadataResult::Ok;
    std::string reason;
    std::optional<SupplementaryMetadata> metadata = SupplementaryMetadata::Read(bytes, result, &reason);
    if (!metadata) {
        if (bytes.empty()) {
            // A package that carries no metadata for this library: a normal case, which the
            // caller's result line reports; an error line would only be noise.
            if (whyNot != nullptr) {
                *whyNot = std::move(reason);
            }
            return result;
        }
        // A failed read returns no metadata, so there is no library name to put in the message.
        return Refuse(result, "", reason, whyNot);
    }
    const std::string& name = metadata->libraryName;
    // Read accepts any well-formed text as the version, so its form is first checked here.
    const std::optional<SemanticVersion> described = SemanticVersion::ParseStrict(metadata->libraryVersion, &reason);
    if (!described) {
        return Refuse(MetadataResult::BadFormat, name,
                      "library version \"" + metadata->libraryVersion + "\": " + reason, whyNot);
    }
    const FrameworkLibrary* library = FrameworkLibraries::Find(name);
    if (library == nullptr) {
        return Refuse(MetadataResult::LibraryNotFound, name, "no such library is known", whyNot);
    }
    void* handle = FrameworkLibraries::Handle(*library);
    if (handle == nullptr) {
        return Refuse(MetadataResult::LibraryNotFound, name,
                      "\"" + std::string(library->sharedObject) + "\" is not loaded in this process", whyNot);
    }
    // Build metadata names a build of the same version, which describes the same items.
    if (const std::optional<SemanticVersion> actual = FrameworkLibraries::VersionOf(*library);
        actual && !actual->PrecedenceEquals(*described)) {
        // Reached only when the library reports a version; without one the comparison is skipped
        // and registration goes on.
        return Refuse(MetadataResult::VersionMismatch, name,
                      "it describes version " + described->ToString() + ", the library is " + actual->ToString(),
                      whyNot);
    }

    RegistryState& state = State();
    // Held to the end of the function, so the search for an earlier record and the append are one
    // step. Otherwise two threads could both register the same library.
    std::lock_guard lock(state.mutex);
    for (const Record& record : state.records) {
        // Compares the file name of the resolved row, not the name in the document, so different
        // names for one library still count as a repeat.
        if (record.fileName == library->fileName) {
            return Refuse(MetadataResult::AlreadyRegistered, name, "metadata for it was registered before", whyNot);
        }
    }
    Record record;
    record.fileName = library->fileName;
    record.libraryVersion = metadata->libraryVersion;
    record.mode = mode;
    record.itemCount = metadata->items.size();
    std::string firstMissing;
    for (const std::string& item : metadata->items) {
        if (!FrameworkLibraries::Defines(handle, item)) {
            // Tests the count before the increment, so only the first miss is kept for the
            // message. An item listed twice is counted twice.
            if (record.missingCount++ == 0) {
                firstMissing = item;
            }
        }
    }
    // With 10 items of which 3 are undefined, exact mode refuses here, while superset mode stores
    // itemCount 10 and missingCount 3.
    if (record.missingCount > 0 && mode == MetadataMode::Exact) {
        return Refuse(MetadataResult::DescribesMissingItems, name,
                      std::to_string(record.missingCount) + " described items are not in the library, the first \"" +
                          firstMissing + "\"",
                      whyNot);
    }
    state.records.push_back(std::move(record));
    return MetadataResult::Ok;
}

std::optional<SupplementaryMetadataRegistry::Record> SupplementaryMetadataRegistry::Find(const std::string& libraryName)
{
    const FrameworkLibrary* library = FrameworkLibraries::Find(libraryName);
    if (library == nullptr) {
        return std::nullopt;
    }
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    for (const Record& record : state.records) {
        if (record.fileName == library->fileName) {
            // Returns a copy, which stays valid after the lock is released and the vector grows.
            return record;
        }
    }
    return std::nullopt;
}

std::vector<SupplementaryMetadataRegistry::Record> SupplementaryMetadataRegistry::All()
{
    RegistryState& state = State();
    std::lock_guard lock(state.mutex);
    return state.records;
}

}  // namespace Engine
