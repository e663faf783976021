/*
 * Adapts a C FILE to the byte stream interface, turning short or failed transfers into exceptions
 * where the C library only sets flags. Open decides from the mode whether reading is allowed and
 * makes a stream that owns its file. A stream built on a null file can exist: its Length is
 * unknown, and Read and Write throw.
 */
#include "cslib/utility/CFileByteStream.h"

#include <cstring>
#include <stdexcept>

#include <sys/stat.h>

namespace CSLib::Utility {

std::unique_ptr<CFileByteStream> CFileByteStream::Open(const std::string& path, const char* mode)
{
    std::FILE* file = std::fopen(path.c_str(), mode);
    if (file == nullptr) {
        return nullptr;
    }
    // Only 'r' and '+' modes can read: "ab" gives false, "w+b" gives true.
    const bool canRead = std::strchr(mode, 'r') != nullptr || std::strchr(mode, '+') != nullptr;
    return std::make_unique<CFileByteStream>(file, canRead, true);
}

CFileByteStream::CFileByteStream(std::FILE* file, bool canRead, bool owned)
    : m_file(file), m_canRead(canRead && file != nullptr), m_owned(owned)
{
}

CFileByteStream::~CFileByteStream()
{
    if (m_owned && m_file != nullptr) {
        std::fclose(m_file);
    }
}

std::optional<std::int64_t> CFileByteStream::Length() const
{
    struct stat status {};
    // Pipes and devices are turned away here; the size is taken from the second fstat, after the
    // flush.
    if (m_file == nullptr || fstat(fileno(m_file), &status) != 0 || !S_ISREG(status.st_mode)) {
        return std::nullopt;
    }
    // Buffered writes not yet flushed belong to the length as well.
    std::fflush(m_file);
    if (fstat(fileno(m_file), &status) != 0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(status.st_size);
}

int CFileByteStream::Read(std::vector<std::uint8_t>& buffer, int offset, int count)
{
    CheckRange(buffer.size(), offset, count);
    if (m_file == nullptr || !m_canRead) {
        throw std::runtime_error("file stream: not readable");
    }
    if (count == 0) {
        return 0;
    }
    const std::size_t delivered = std::fread(buffer.data() + offset, 1, static_cast<std::size_t>(count), m_file);
    // A short count without the error flag is the end of the file and is returned as it is: asking
    // for 100 bytes with 40 left gives 40. The flag is cleared before throwing, so that a later
    // short read is not mistaken for this failure.
    if (delivered < static_cast<std::size_t>(count) && std::ferror(m_file) != 0) {
        std::clearerr(m_file);
        throw std::runtime_error("file stream: read failed");
    }
    return static_cast<int>(delivered);
}

void CFileByteStream::Write(const std::vector<std::uint8_t>& buffer, int offset, int count)
{
    CheckRange(buffer.size(), offset, count);
    if (m_file == nullptr) {
        throw std::runtime_error("file stream: no file");
    }
    if (count == 0) {
        return;
    }
    if (std::fwrite(buffer.data() + offset, 1, static_cast<std::size_t>(count), m_file) !=
        static_cast<std::size_t>(count)) {
        std::clearerr(m_file);
        throw std::runtime_error("file stream: write failed");
    }
}

void CFileByteStream::Flush()
{
    if (m_file != nullptr && std::fflush(m_file) != 0) {
        throw std::runtime_error("file stream: flush failed");
    }
}

}  // namespace CSLib::Utility
