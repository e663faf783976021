#include "tools/content/FileIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace PelagoContent {

namespace fs = std::filesystem;

std::optional<std::vector<std::uint8_t>> ReadFileBytes(const fs::path& path, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(path, ec);
    if (!ec) {
        bytes.reserve(static_cast<std::size_t>(size));
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
        error = "cannot read " + path.string();
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> ReadFileText(const fs::path& path, std::string& error)
{
    std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path, error);
    if (!bytes) {
        return std::nullopt;
    }
    return std::string(bytes->begin(), bytes->end());
}

fs::path SiblingTempPath(const fs::path& path, std::string_view tag)
{
    // Fixed length whatever the target's name, so a target whose name is near the file-system
    // limit still gets a temporary beside it.
    static std::atomic<unsigned> counter{0};
    char name[64];
    std::snprintf(name, sizeof name, ".%.8s-%08x-%08x", std::string(tag).c_str(), static_cast<unsigned>(::getpid()),
                  counter++);
    return path.parent_path() / name;
}

std::optional<fs::path> WriteTempBeside(const fs::path& path, std::span<const std::uint8_t> bytes, unsigned mode,
                                        std::string& error)
{
    std::error_code ec;
    if (path.has_parent_path()) {
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            error = "cannot create the folder " + path.parent_path().string() + ": " + ec.message();
            return std::nullopt;
        }
    }
    // A name can be taken by a file a killed run of the same process id left behind: try the next.
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = SiblingTempPath(path, "tmp");
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        error = "cannot create a file beside " + path.string() + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t step = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (step < 0 && errno == EINTR) {
            continue;
        }
        if (step <= 0) {
            error = "cannot write " + path.string() + ": " + std::strerror(errno);
            ::close(fd);
            fs::remove(temp, ec);
            return std::nullopt;
        }
        written += static_cast<std::size_t>(step);
    }
    // The umask must not widen or narrow what was asked for (a private key stays 0600).
    const bool synced = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!synced || !closed) {
        error = "cannot write " + path.string() + ": " + std::strerror(errno);
        fs::remove(temp, ec);
        return std::nullopt;
    }
    return temp;
}

bool MoveIntoPlace(const fs::path& temp, const fs::path& path, std::string& error)
{
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        error = "cannot replace " + path.string() + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

bool WriteFileAtomically(const fs::path& path, std::span<const std::uint8_t> bytes, unsigned mode, std::string& error,
                         bool replaceExisting)
{
    std::optional<fs::path> temp = WriteTempBeside(path, bytes, mode, error);
    if (!temp) {
        return false;
    }
    if (!replaceExisting) {
        // A hard link is made only where no name exists yet, with no window between check and write.
        std::error_code ec;
        const bool linked = ::link(temp->c_str(), path.c_str()) == 0;
        const int linkError = errno;
        fs::remove(*temp, ec);
        if (!linked) {
            error = linkError == EEXIST ? path.string() + " exists; pass --force to replace it"
                                        : "cannot create " + path.string() + ": " + std::strerror(linkError);
        }
        return linked;
    }
    return MoveIntoPlace(*temp, path, error);
}

bool WriteFileAtomically(const fs::path& path, std::string_view text, unsigned mode, std::string& error,
                         bool replaceExisting)
{
    return WriteFileAtomically(
        path, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), mode,
        error, replaceExisting);
}

bool IsPlainSegment(std::string_view text)
{
    if (text.empty() || text == "." || text.find("..") != std::string_view::npos) {
        return false;
    }
    for (const char c : text) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace PelagoContent
