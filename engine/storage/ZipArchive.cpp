/*
 * Opens a zip archive through libzip, maps normalised entry names to archive indexes, and reads
 * entries whole within a size limit. Both ways of opening close the previous archive, check the
 * new one and end by building the index; lookups then normalise the asked name the same way, so
 * both sides meet on one spelling. The mutex guards libzip calls on an open archive during reads,
 * and the error text. Lookups in the index and the handle test go without it, so opening or
 * closing must not overlap with reads.
 */
#include "engine/storage/ZipArchive.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <zip.h>

namespace Engine {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

std::string DescribeOpenError(int code, const std::string& what)
{
    switch (code) {
    case ZIP_ER_NOENT:
        return "archive not found: " + what;
    case ZIP_ER_NOZIP:
        return "not a zip archive: " + what;
    case ZIP_ER_INCONS:
        return "damaged zip archive: " + what;
    default: {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string text = "cannot open archive " + what + ": " + zip_error_strerror(&error);
        zip_error_fini(&error);
        return text;
    }
    }
}

}  // namespace

struct ZipArchive::Handle {
    zip_t* archive = nullptr;
    ~Handle()
    {
        if (archive != nullptr) {
            zip_discard(archive);  // read-only: nothing to write back
        }
    }
};

// Both are defined here because the unique_ptr member needs the complete Handle type to delete it.
ZipArchive::ZipArchive() = default;
ZipArchive::~ZipArchive() = default;

bool ZipArchive::OpenFile(const std::string& path)
{
    Close();
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (path.empty() || !std::filesystem::exists(status)) {
        SetError("archive not found: " + path);
        return false;
    }
    // On failure file_size returns the largest value, not 0, so ec is tested after the call to
    // catch that case.
    if (!std::filesystem::is_regular_file(status) || std::filesystem::file_size(path, ec) == 0 || ec) {
        // An empty file would otherwise open as an empty archive and hide a failed copy.
        SetError("not a zip archive: " + path);
        return false;
    }
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        SetError(DescribeOpenError(code, path));
        return false;
    }
    m_handle = std::make_unique<Handle>();
    m_handle->archive = archive;
    m_path = path;
    return IndexEntries();
}

bool ZipArchive::OpenMemory(std::vector<std::uint8_t> bytes)
{
    Close();
    if (bytes.empty()) {
        SetError("not a zip archive: (no bytes)");
        return false;
    }
    // libzip neither copies nor frees this buffer (the 0 below), so m_memory must stay unchanged
    // for as long as the archive is open.
    m_memory = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(m_memory.data(), m_memory.size(), 0, &error);
    if (source == nullptr) {
        SetError(std::string("cannot read archive bytes: ") + zip_error_strerror(&error));
        zip_error_fini(&error);
        m_memory.clear();
        return false;
    }
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        SetError(DescribeOpenError(zip_error_code_zip(&error), "(bytes in memory)"));
        zip_error_fini(&error);
        // The archive takes over the source only when opening succeeds; after a failure it is
        // still ours to free.
        zip_source_free(source);
        m_memory.clear();
        return false;
    }
    zip_error_fini(&error);
    m_handle = std::make_unique<Handle>();
    m_handle->archive = archive;
    return IndexEntries();
}

bool ZipArchive::IndexEntries()
{
    const zip_int64_t count = zip_get_num_entries(m_handle->archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        const char* rawName = zip_get_name(m_handle->archive, static_cast<zip_uint64_t>(index), 0);
        if (rawName == nullptr) {
            continue;
        }
        // Entries whose names cannot be looked up (directories, ".." paths) are not listed.
        if (std::optional<std::string> name = NormaliseName(rawName)) {
            // emplace keeps the first entry when two names normalise alike: with "a/b.txt" at
            // index 0 and "a\b.txt" at index 3, "a/b.txt" stays at 0.
            m_entries.emplace(std::move(*name), static_cast<zip_uint64_t>(index));
        }
    }
    SetError({});
    return true;
}

void ZipArchive::Close()
{
    std::lock_guard lock(m_mutex);
    // The archive goes before the bytes, since one opened from memory reads from m_memory.
    m_handle.reset();
    m_memory.clear();
    m_entries.clear();
    m_path.clear();
    m_error.clear();
}

bool ZipArchive::IsOpen() const
{
    return m_handle != nullptr;
}

std::string ZipArchive::ErrorText() const
{
    std::lock_guard lock(m_mutex);
    return m_error;
}

// Takes the lock itself, so a caller already holding m_mutex would deadlock. ReadEntry therefore
// writes m_error directly once it has locked.
void ZipArchive::SetError(std::string text) const
{
    std::lock_guard lock(m_mutex);
    m_error = std::move(text);
}

std::vector<std::string> ZipArchive::EntryNames() const
{
    std::vector<std::string> names;
    names.reserve(m_entries.size());
    for (const auto& entry : m_entries) {
        names.push_back(entry.first);
    }
    return names;
}

bool ZipArchive::Exists(std::string_view name) const
{
    const std::optional<std::string> key = NormaliseName(name);
    return key && m_entries.contains(*key);
}

std::optional<std::uint64_t> ZipArchive::EntrySize(std::string_view name) const
{
    const std::optional<std::string> key = NormaliseName(name);
    if (!key || !m_handle) {
        return std::nullopt;
    }
    const auto found = m_entries.find(*key);
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    std::lock_guard lock(m_mutex);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_handle->archive, found->second, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        return std::nullopt;
    }
    return stat.size;
}

template <typename Bytes>
std::optional<Bytes> ZipArchive::ReadEntry(std::string_view name) const
{
    const std::string shown(name);
    if (!m_handle) {
        SetError("archive not open, cannot read " + shown);
        return std::nullopt;
    }
    const std::optional<std::string> key = NormaliseName(name);
    const auto found = key ? m_entries.find(*key) : m_entries.end();
    if (found == m_entries.end()) {
        SetError("no entry " + shown + " in archive " + m_path);
        return std::nullopt;
    }

    // Held until the return: libzip calls on this archive must not interleave, and the failures
    // above use SetError, which needs the mutex free.
    std::lock_guard lock(m_mutex);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_handle->archive, found->second, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        m_error = "entry " + shown + " has no readable size";
        return std::nullopt;
    }
    if (stat.size > m_maxEntrySize) {
        m_error = "entry " + shown + " declares " + std::to_string(stat.size) + " bytes, more than the limit of " +
                  std::to_string(m_maxEntrySize);
        return std::nullopt;
    }
    zip_file_t* file = zip_fopen_index(m_handle->archive, found->second, 0);
    if (file == nullptr) {
        m_error = "cannot open entry " + shown + ": " + zip_strerror(m_handle->archive);
        return std::nullopt;
    }

    // Grow with what actually arrives instead of trusting the declared size for the allocation.
    Bytes out;
    out.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(stat.size, 1024 * 1024)));
    char chunk[kReadChunk];
    std::string failure;
    // With full reads, an entry of 150000 bytes arrives as 65536, 65536 and 18928. An entry
    // declared as 0 bytes skips the loop and goes straight to the check after it. Failures break
    // out instead of returning, so the file is closed in one place.
    while (out.size() < stat.size) {
        const std::uint64_t want = std::min<std::uint64_t>(kReadChunk, stat.size - out.size());
        const zip_int64_t got = zip_fread(file, chunk, want);
        if (got < 0) {
            failure = "entry " + shown + " is damaged: " + zip_file_strerror(file);
            break;
        }
        if (got == 0) {
            failure = "entry " + shown + " is shorter than it declares";
            break;
        }
        out.insert(out.end(), chunk, chunk + got);
    }
    if (failure.empty()) {
        // One more byte is asked for to prove that the data ends where declared. libzip compares
        // the checksum on reaching the end, so this read is also where wrong content shows up as
        // an error.
        char extra = 0;
        const zip_int64_t more = zip_fread(file, &extra, 1);
        if (more > 0) {
            failure = "entry " + shown + " is longer than it declares";
        } else if (more < 0) {
            failure = "entry " + shown + " is damaged: " + zip_file_strerror(file);
        }
    }
    zip_fclose(file);
    if (!failure.empty()) {
        // The text was built before zip_fclose, as zip_file_strerror needs the file still open.
        m_error = std::move(failure);
        return std::nullopt;
    }
    m_error.clear();
    return out;
}

std::optional<std::vector<std::uint8_t>> ZipArchive::ReadBytes(std::string_view name) const
{
    return ReadEntry<std::vector<std::uint8_t>>(name);
}

std::optional<std::string> ZipArchive::ReadText(std::string_view name) const
{
    return ReadEntry<std::string>(name);
}

// Splits at both kinds of slash and joins the kept segments with "/". For "./assets\a.txt" the
// segments are ".", "assets" and "a.txt", giving "assets/a.txt". A ".." is refused rather than
// resolved, so "a/../b" has no normal form.
std::optional<std::string> ZipArchive::NormaliseName(std::string_view name)
{
    std::string result;
    result.reserve(name.size());
    std::size_t start = 0;
    bool directory = false;
    // The bound includes name.size() so that a trailing separator yields one last empty segment:
    // "assets/" gives "assets" and then "", which leaves directory true. An empty name gives a
    // single empty segment and is refused as well.
    while (start <= name.size()) {
        std::size_t end = start;
        while (end < name.size() && name[end] != '/' && name[end] != '\\') {
            ++end;
        }
        const std::string_view segment = name.substr(start, end - start);
        if (segment.find('\0') != std::string_view::npos || segment == "..") {
            return std::nullopt;
        }
        directory = segment.empty() || segment == ".";
        if (!directory) {
            if (!result.empty()) {
                result.push_back('/');
            }
            result.append(segment);
        }
        start = end + 1;
    }
    // A name that ends in a separator (or in ".") names a folder, never a file entry.
    if (result.empty() || directory) {
        return std::nullopt;
    }
    return result;
}

}  // namespace Engine
