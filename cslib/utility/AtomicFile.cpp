#include "cslib/utility/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CSLib::Utility {

namespace {

bool WriteAll(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

std::filesystem::path FolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? std::filesystem::path(".") : folder;
}

// The rename is durable only once the folder's entry is on the disk too.
void SyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Opens the temporary file for `path`; -1 with errno set when it cannot be made.
int OpenTemporary(const std::string& path, AtomicFile::Temporary kind, std::string& temporary)
{
    if (kind != AtomicFile::Temporary::Unique) {
        // One fixed name per target: the temporary file of a writer killed mid-write is taken over
        // and renamed away by the next write, instead of staying behind for good.
        temporary = kind == AtomicFile::Temporary::Suffixed
                        ? path + ".tmp"
                        : (FolderOf(path) / ("." + std::filesystem::path(path).filename().string() + ".tmp")).string();
        return ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    // A name can be taken by a file a killed run with the same process id left behind: try the next.
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temporary = AtomicFile::UniqueSibling(path, "tmp");
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    return fd;
}

}  // namespace

bool AtomicFile::Replace(const std::string& path, std::string_view bytes, std::string& whyNot, unsigned mode)
{
    Options options;
    options.mode = mode;
    return Write(path, bytes, whyNot, options);
}

bool AtomicFile::Write(const std::string& path, std::string_view bytes, std::string& whyNot, const Options& options)
{
    const std::optional<std::string> temporary = WriteBeside(path, bytes, whyNot, options);
    return temporary && MoveIntoPlace(*temporary, path, whyNot, options.replaceExisting);
}

std::optional<std::string> AtomicFile::WriteBeside(const std::string& path, std::string_view bytes, std::string& whyNot,
                                                   const Options& options)
{
    const std::filesystem::path folder = FolderOf(path);
    std::error_code error;
    if (options.createFolders) {
        std::filesystem::create_directories(folder, error);
    }
    if (error) {
        whyNot = "cannot create " + folder.string() + ": " + error.message();
        return std::nullopt;
    }
    std::string temporary;
    const int fd = OpenTemporary(path, options.temporary, temporary);
    if (fd < 0) {
        whyNot = "cannot create a temporary file beside " + path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // The mode is set after the write so that the umask neither widens nor narrows it (a private
    // key stays 0600).
    const bool written =
        WriteAll(fd, bytes) && ::fchmod(fd, static_cast<mode_t>(options.mode)) == 0 && ::fsync(fd) == 0;
    const int writeErrno = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        whyNot = "cannot write " + path + ": " + std::strerror(written ? errno : writeErrno);
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    return temporary;
}

bool AtomicFile::MoveIntoPlace(const std::string& temporary, const std::string& path, std::string& whyNot,
                               bool replaceExisting)
{
    if (replaceExisting) {
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            whyNot = "cannot write " + path + ": " + std::strerror(errno);
            ::unlink(temporary.c_str());
            return false;
        }
    } else {
        // A hard link is made only where no name exists yet.
        const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
        const int linkErrno = errno;
        ::unlink(temporary.c_str());
        if (!linked) {
            whyNot = linkErrno == EEXIST ? path + " exists" : "cannot create " + path + ": " + std::strerror(linkErrno);
            return false;
        }
    }
    SyncFolder(FolderOf(path));
    return true;
}

std::string AtomicFile::UniqueSibling(const std::string& path, std::string_view tag)
{
    static std::atomic<unsigned> counter{0};
    char name[64];
    std::snprintf(name, sizeof name, ".%.8s-%08x-%08x", std::string(tag).c_str(), static_cast<unsigned>(::getpid()),
                  counter++);
    return (std::filesystem::path(path).parent_path() / name).string();
}

}  // namespace CSLib::Utility
