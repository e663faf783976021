#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// A read-only zip archive, opened from a file or from bytes in memory (asset bundles arrive as
// downloaded bytes). Entry names are looked up in their normalised form (see NormaliseName), so
// "assets\\a.txt", "/assets/a.txt" and "./assets//a.txt" all find the entry "assets/a.txt".
//
//   Engine::ZipArchive zip;
//   if (!zip.OpenFile("/opt/game/app.pkg")) { log(zip.ErrorText()); }
//   std::optional<std::vector<std::uint8_t>> bytes = zip.ReadBytes("assets/op_id.txt");
//
// Reads are bounded: an entry whose size is above MaxEntrySize() is refused without reading it,
// and a read never yields more bytes than the entry declares, so a hostile archive that claims a
// huge size, or inflates past its claim, cannot exhaust memory. Failures leave a clear text in
// ErrorText(); the archive stays usable after a failed read.
//
// One archive may be read from several threads: the reads take a lock, since the underlying
// library keeps one read position per archive.
class ZipArchive {
public:
    static constexpr std::uint64_t kDefaultMaxEntrySize = 512ull * 1024 * 1024;

    ZipArchive();
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Open a zip file; false (with ErrorText) for a missing file, a file that is not a zip archive
    // or an inconsistent one. Opening again closes what was open first.
    bool OpenFile(const std::string& path);
    // Open a zip archive held in memory; the archive keeps its own copy of the bytes.
    bool OpenMemory(std::vector<std::uint8_t> bytes);
    void Close();

    bool IsOpen() const;
    // The file path given to OpenFile; empty for an archive in memory.
    const std::string& Path() const { return m_path; }
    // The reason of the last failure of this archive; empty when the last call succeeded.
    std::string ErrorText() const;

    // Normalised names of the file entries (directories are not listed), sorted.
    std::vector<std::string> EntryNames() const;
    bool Exists(std::string_view name) const;
    // The uncompressed size the archive declares for an entry; absent when it has no such entry.
    std::optional<std::uint64_t> EntrySize(std::string_view name) const;
    // The whole entry; absent (with ErrorText) when missing, too large, damaged or not readable.
    std::optional<std::vector<std::uint8_t>> ReadBytes(std::string_view name) const;
    std::optional<std::string> ReadText(std::string_view name) const;

    std::uint64_t MaxEntrySize() const { return m_maxEntrySize; }
    void SetMaxEntrySize(std::uint64_t maxBytes) { m_maxEntrySize = maxBytes; }

    // "/" separators, no leading "/" or "./", no empty or "." segments. Absent for names that
    // cannot name an entry: empty, a ".." segment, a NUL, or a directory (trailing "/").
    static std::optional<std::string> NormaliseName(std::string_view name);

private:
    struct Handle;

    bool IndexEntries();
    void SetError(std::string text) const;
    template <typename Bytes>
    std::optional<Bytes> ReadEntry(std::string_view name) const;

    std::unique_ptr<Handle> m_handle;
    std::vector<std::uint8_t> m_memory;
    std::map<std::string, std::uint64_t, std::less<>> m_entries;  // normalised name -> index
    std::string m_path;
    std::uint64_t m_maxEntrySize = kDefaultMaxEntrySize;
    mutable std::mutex m_mutex;
    mutable std::string m_error;
};

}  // namespace Engine
