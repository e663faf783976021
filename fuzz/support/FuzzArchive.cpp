/*
 * Turns fuzz input into bytes for the archive readers. Input that starts with "PK" is copied as it
 * is; anything else is cut into named entries, which are then zipped in memory with libzip. The
 * entries only view the input, so it must outlive the packing. If libzip cannot open or close the
 * archive, the result is empty.
 */
#include "fuzz/support/FuzzArchive.h"

#include <string>
#include <string_view>

#include <zip.h>

namespace FuzzSupport {

namespace {

struct Entry {
    std::string name;
    std::string_view content;
    bool stored = false;
};

constexpr std::string_view kMarker = "=== ";

std::vector<Entry> Entries(std::string_view input)
{
    std::vector<Entry> entries;
    if (!input.starts_with(kMarker)) {
        return entries;
    }
    std::size_t at = kMarker.size();
    // For "=== a\nxy\n=== b" the first pass takes the name "a", finds the next marker's line feed
    // at 8, keeps "xy" as content and moves to 13, where "b" starts. The line feed before a marker
    // belongs to neither entry. A last name without a line feed gets empty content.
    while (at <= input.size()) {
        const std::size_t nameEnd = std::min(input.find('\n', at), input.size());
        Entry entry;
        entry.name = std::string(input.substr(at, nameEnd - at));
        if (entry.name.starts_with('+')) {
            entry.name.erase(0, 1);
            entry.stored = true;
        }
        const std::size_t contentStart = std::min(nameEnd + 1, input.size());
        const std::size_t next = input.find("\n=== ", contentStart);
        const std::size_t contentEnd = next == std::string_view::npos ? input.size() : next;
        entry.content = input.substr(contentStart, contentEnd - contentStart);
        entries.push_back(std::move(entry));
        if (next == std::string_view::npos) {
            break;
        }
        at = next + 1 + kMarker.size();
    }
    return entries;
}

std::vector<std::uint8_t> Pack(const std::vector<Entry>& entries)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t* archive = buffer == nullptr ? nullptr : zip_open_from_source(buffer, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (archive == nullptr) {
        // A failed open does not take over the source, so it is freed here.
        zip_source_free(buffer);
        return {};
    }
    // The opened archive owns the buffer source and drops it on closing. This extra reference
    // keeps the finished bytes readable afterwards.
    zip_source_keep(buffer);
    for (const Entry& entry : entries) {
        // The final 0 leaves the content's memory with the caller. libzip reads it only in
        // zip_close, so the entries must live until then.
        zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
        // With the overwrite flag a repeated name replaces the earlier entry. On success the
        // archive owns the source; on failure it is still ours to free.
        const zip_int64_t index =
            source == nullptr ? -1
                              : zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            continue;  // a name libzip refuses: the entry is left out
        }
        if (entry.stored) {
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        }
    }
    std::vector<std::uint8_t> bytes;
    // A failed close leaves the archive open, so it must be discarded, and the kept reference
    // released separately.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(buffer);
        return bytes;
    }
    zip_stat_t stat;
    if (zip_source_stat(buffer, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) != 0 && zip_source_open(buffer) == 0) {
        bytes.resize(stat.size);
        const zip_int64_t read = zip_source_read(buffer, bytes.data(), bytes.size());
        // A failed read returns a negative count, which becomes an empty result.
        bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
        zip_source_close(buffer);
    }
    zip_source_free(buffer);
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> ArchiveBytes(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.starts_with("PK")) {
        return std::vector<std::uint8_t>(data, data + size);
    }
    return Pack(Entries(input));
}

}  // namespace FuzzSupport
