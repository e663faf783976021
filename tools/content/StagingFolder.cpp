/*
 * Makes, moves aside and clears working folders whose use is marked by a flock on an open
 * descriptor of the folder itself. Create and MoveAside take the lock through LockFolder and hand
 * the descriptor to a StagingFolder, which keeps it until it is destroyed or assigned over.
 * RemoveAbandoned has to win the same lock before it deletes a folder. The lock belongs to the
 * open folder and not to its name, so it survives a rename.
 */
#include "tools/content/StagingFolder.h"

#include <cerrno>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cslib/utility/AtomicFile.h"
#include "tools/content/FileIo.h"

namespace PelagoContent {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kTags[] = {"staging", "old"};
constexpr int kAttempts = 16;

// An open descriptor of the folder at `path` holding its lock, or -1; `busy` tells a lock held
// by a live run from a folder that could not be opened.
int LockFolder(const fs::path& path, bool& busy)
{
    busy = false;
    // O_NOFOLLOW refuses a link standing in the folder's place, and O_CLOEXEC keeps a program
    // started by exec from inheriting the descriptor and holding the lock after this run has
    // ended.
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy = errno == EWOULDBLOCK;
        ::close(fd);
        return -1;
    }
    // The name must still lead to the folder locked: it may have been removed or replaced meanwhile.
    struct stat opened {
    }, named{};
    // Device and inode together identify a folder: fstat gives those of the one locked, lstat
    // those of whatever bears the name now.
    if (::fstat(fd, &opened) != 0 || ::lstat(path.c_str(), &named) != 0 || opened.st_dev != named.st_dev ||
        opened.st_ino != named.st_ino) {
        busy = true;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsTagged(const std::string& name, std::string_view tag)
{
    return name.starts_with("." + std::string(tag) + "-");
}

// Folders of the earlier form ".version_<V>.<tag>-<pid>-<n>" carry no lock: they are left while
// the process of that id lives.
bool IsAbandonedEarlierForm(const std::string& name)
{
    if (!name.starts_with(".version_")) {
        return false;
    }
    for (const std::string_view tag : kTags) {
        const std::string marker = "." + std::string(tag) + "-";
        const std::size_t at = name.rfind(marker);
        if (at == std::string::npos || at == 0) {
            continue;
        }
        // For ".version_3.staging-4120-0" the rest is "4120-0": the dash is at 4 and so is the
        // first non-digit, which makes 4120 the process id.
        const std::string rest = name.substr(at + marker.size());
        const std::size_t dash = rest.find('-');
        if (dash == 0 || dash == std::string::npos || rest.find_first_not_of("0123456789") != dash) {
            continue;
        }
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        // Signal 0 only probes. ESRCH alone means that no such process exists; EPERM means one
        // that runs under another user, and its folder stays.
        return pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
    }
    return false;
}

}  // namespace

StagingFolder::StagingFolder(StagingFolder&& other) noexcept : m_path(std::move(other.m_path)), m_fd(other.m_fd)
{
    // Just one object may own the descriptor. Otherwise both would close it, and by the second
    // time the number could belong to another open file.
    other.m_fd = -1;
}

StagingFolder& StagingFolder::operator=(StagingFolder&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_path = std::move(other.m_path);
        m_fd = other.m_fd;
        other.m_fd = -1;
    }
    return *this;
}

// Gives up the lock but leaves the folder on disk; if it still has its tagged name,
// RemoveAbandoned may take it from now on.
StagingFolder::~StagingFolder()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

Result StagingFolder::Create(const fs::path& parent, std::string_view tag, StagingFolder& made)
{
    std::error_code ec;
    fs::create_directories(parent, ec);
    if (ec) {
        return Result::Fail("cannot create " + parent.string() + ": " + ec.message());
    }
    std::string why;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path path = CSLib::Utility::AtomicFile::UniqueSibling(parent / "x", tag);
        // Plain mkdir fails when the name exists, where create_directories would accept it, so
        // success means that the folder is new.
        if (::mkdir(path.c_str(), 0755) != 0) {
            why = std::strerror(errno);
            if (errno == EEXIST) {
                continue;
            }
            break;
        }
        // Between mkdir and the lock another run may take the new folder for a leftover and
        // remove it: then a new name is tried.
        bool busy = false;
        const int fd = LockFolder(path, busy);
        if (fd >= 0) {
            // Assigning an empty object first releases a lock that `made` may still hold from
            // earlier use.
            made = StagingFolder{};
            made.m_path = path;
            made.m_fd = fd;
            return Result::Success();
        }
        why = "it was taken away while being made";
    }
    return Result::Fail("cannot create a staging folder in " + parent.string() + ": " + why);
}

Result StagingFolder::MoveAside(const fs::path& path, std::string_view tag, StagingFolder& moved)
{
    bool busy = false;
    const int fd = LockFolder(path, busy);
    if (fd < 0) {
        return Result::Fail(busy ? "another run is working on " + path.string() + "; try again when it has ended"
                                 : "cannot open " + path.string() + ": " + std::strerror(errno));
    }
    // From here on `locked` closes the descriptor on every return that fails; on success it passes
    // to `moved`.
    StagingFolder locked;
    locked.m_fd = fd;
    std::error_code ec;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const fs::path aside = CSLib::Utility::AtomicFile::UniqueSibling(path, tag);
        // rename would silently replace an empty folder of that name, so a name in use is skipped.
        if (fs::exists(fs::symlink_status(aside, ec))) {
            continue;
        }
        fs::rename(path, aside, ec);
        if (ec) {
            return Result::Fail("cannot move the old " + path.string() + " aside: " + ec.message());
        }
        locked.m_path = aside;
        moved = std::move(locked);
        return Result::Success();
    }
    return Result::Fail("cannot find a free name beside " + path.string());
}

std::vector<fs::path> StagingFolder::RemoveAbandoned(const fs::path& parent)
{
    // Collected first and removed afterwards, because it is unspecified which entries an iterator
    // still sees once its folder changes.
    std::vector<fs::path> candidates;
    std::error_code ec;
    for (fs::directory_iterator it(parent, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const bool tagged = IsTagged(name, kTags[0]) || IsTagged(name, kTags[1]);
        std::error_code kindError;
        // is_directory follows links, so links have to be ruled out separately.
        if ((tagged || IsAbandonedEarlierForm(name)) && !it->is_symlink(kindError) && it->is_directory(kindError)) {
            candidates.push_back(it->path());
        }
    }
    std::vector<fs::path> removed;
    for (const fs::path& candidate : candidates) {
        bool busy = false;
        const int fd = LockFolder(candidate, busy);
        if (fd < 0) {
            continue;
        }
        fs::remove_all(candidate, ec);
        ::close(fd);
        if (!ec) {
            removed.push_back(candidate);
        }
    }
    return removed;
}

}  // namespace PelagoContent
