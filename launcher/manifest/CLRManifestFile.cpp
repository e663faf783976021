/*
 * Reads, replaces, appends to and deletes files with POSIX calls. ReadAll and ReadInPieces open
 * through OpenForReading, which tells a missing file apart from a failure, and a Descriptor closes
 * the file on each way out. Failures come back as a return value with a text in whyNot; nothing is
 * logged here.
 */
#include "launcher/manifest/CLRManifestFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cslib/utility/AtomicFile.h"

namespace {

std::string Reason(const std::string& what, const std::string& path, int error)
{
    return what + " " + path + ": " + std::strerror(error);
}

bool WriteWhole(int fd, std::string_view text)
{
    const char* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, next, left);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return m_fd; }
    // Closing can report a late write error, so the writers check it.
    bool Close()
    {
        const int fd = m_fd;
        // Cleared first, so the destructor does not close the number again, which might belong to
        // another file by then.
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// A regular file opened for reading, or -1 with `missing` set (it does not exist) or `whyNot`.
int OpenForReading(const std::string& path, bool& missing, std::string& whyNot, struct stat& info)
{
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            missing = true;
        } else {
            whyNot = Reason("cannot open", path, errno);
        }
        return -1;
    }
    // open succeeds on a directory too, so the type is checked here. No Descriptor owns fd yet,
    // hence the close by hand.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        whyNot = "not a readable file: " + path;
        return -1;
    }
    return fd;
}

}  // namespace

std::optional<std::string> CLRManifestFile::ReadAll(const std::string& path, bool& missing, std::string& whyNot)
{
    struct stat info {};
    Descriptor file(OpenForReading(path, missing, whyNot, info));
    if (file.Get() < 0) {
        if (missing) {
            // A missing file gives an empty text with missing set; nullopt is kept for real
            // errors.
            return std::string();
        }
        return std::nullopt;
    }
    std::string text;
    text.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    for (;;) {
        // A read with no room left would return 0 and look like the end. Once 100 bytes of a
        // 100-byte file are in, the text grows to 4,196, read gives 0, and it is cut back to 100.
        if (filled == text.size()) {
            // The file may have grown since fstat; read on until the end.
            text.resize(text.size() + 4096);
        }
        const ssize_t got = ::read(file.Get(), text.data() + filled, text.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            whyNot = Reason("cannot read", path, errno);
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        filled += static_cast<std::size_t>(got);
    }
    text.resize(filled);
    return text;
}

bool CLRManifestFile::ReadInPieces(const std::string& path, bool& missing, std::string& whyNot,
                                   const std::function<bool(std::string_view piece)>& onPiece)
{
    struct stat info {};
    Descriptor file(OpenForReading(path, missing, whyNot, info));
    if (file.Get() < 0) {
        return missing;
    }
    // Small enough to stay in the cache and be reused, large enough that reads are few.
    std::string buffer(std::size_t{256} * 1024, '\0');
    std::size_t filled = 0;
    for (;;) {
        if (filled == buffer.size()) {
            // One line fills the buffer: hold more of it.
            buffer.resize(buffer.size() * 2);
        }
        const ssize_t got = ::read(file.Get(), buffer.data() + filled, buffer.size() - filled);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            whyNot = Reason("cannot read", path, errno);
            return false;
        }
        if (got == 0) {
            // What follows the last line feed is handed over as a final piece; an empty file makes
            // no call.
            return filled == 0 || onPiece(std::string_view(buffer.data(), filled));
        }
        const std::size_t before = filled;
        filled += static_cast<std::size_t>(got);
        // Searching just the new bytes is enough, as the ones before them hold no line feed.
        // Without one, more is read, so a file with bare CR line ends arrives as one piece.
        const void* lastFeed = ::memrchr(buffer.data() + before, '\n', filled - before);
        if (lastFeed == nullptr) {
            continue;
        }
        // Cutting after the line feed keeps CR LF together. For a LF b LF c the last feed is at 3,
        // cut is 4, and c moves to the front as the start of the next piece.
        const std::size_t cut = static_cast<std::size_t>(static_cast<const char*>(lastFeed) - buffer.data()) + 1;
        if (!onPiece(std::string_view(buffer.data(), cut))) {
            return true;
        }
        std::memmove(buffer.data(), buffer.data() + cut, filled - cut);
        filled -= cut;
    }
}

bool CLRManifestFile::ReplaceAtomically(const std::string& path, std::string_view text, std::string& whyNot)
{
    CSLib::Utility::AtomicFile::Options options;
    options.temporary = CSLib::Utility::AtomicFile::Temporary::Suffixed;
    options.createFolders = false;
    return CSLib::Utility::AtomicFile::Write(path, text, whyNot, options);
}

// An interrupted append can leave half a line, which the next one would run into, so anything
// after the last line end is cut first. The text should itself end with a line end, or the next
// call cuts its last line.
bool CLRManifestFile::AppendLines(const std::string& path, std::string_view text, std::string& whyNot)
{
    // O_RDWR because the tail is read back; O_APPEND puts the text at the end, also after the cut
    // below.
    Descriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
    if (file.Get() < 0) {
        whyNot = Reason("cannot open", path, errno);
        return false;
    }
    const off_t length = ::lseek(file.Get(), 0, SEEK_END);
    if (length > 0) {
        // Find the end of the last whole line by reading the tail backwards in small blocks.
        char block[512];
        off_t keep = length;
        bool found = false;
        while (keep > 0 && !found) {
            // A 1,300-byte file is searched from 788, then from 276, then from 0.
            const off_t start = keep > static_cast<off_t>(sizeof block) ? keep - static_cast<off_t>(sizeof block) : 0;
            const ssize_t got = ::pread(file.Get(), block, static_cast<std::size_t>(keep - start), start);
            if (got != keep - start) {
                whyNot = Reason("cannot read", path, errno);
                return false;
            }
            for (ssize_t index = got; index > 0 && !found; --index) {
                if (block[index - 1] == '\n' || block[index - 1] == '\r') {
                    // Index is one past the line end found, so that byte is kept: start 788 and
                    // index 100 keep 888 bytes.
                    keep = start + index;
                    found = true;
                }
            }
            if (!found) {
                // With no line end in the whole file, keep reaches 0 and the file is emptied.
                keep = start;
            }
        }
        if (keep != length && ::ftruncate(file.Get(), keep) != 0) {
            whyNot = Reason("cannot cut the unfinished line of", path, errno);
            return false;
        }
    }
    if (!WriteWhole(file.Get(), text) || !file.Close()) {
        whyNot = Reason("cannot write", path, errno);
        return false;
    }
    return true;
}

bool CLRManifestFile::RemoveIfExists(const std::string& path, std::string& whyNot)
{
    // A file already gone counts as removed.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) {
        return true;
    }
    whyNot = Reason("cannot delete", path, errno);
    return false;
}
