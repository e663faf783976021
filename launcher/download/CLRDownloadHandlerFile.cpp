/*
 * Receives one transfer into a part file and puts it in place only when the owner commits. Chunks
 * gather in m_pending and pass to m_writer, which writes and digests them in order. CloseStream is
 * the meeting point: it hands over the rest, waits, and records the outcome in m_writeFailed and
 * m_errno. Digest, Commit and Discard therefore all begin with it, and later calls find the stream
 * already closed.
 */
#include "launcher/download/CLRDownloadHandlerFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/boot/CLRLog.h"

namespace {

// Caps both the announced length and the received count, so the 32-bit fields cannot overflow.
constexpr std::int32_t MAX_COUNT = std::numeric_limits<std::int32_t>::max();

// Manifest and transfer errors belong to the download flow, which logs in category AA_Other.
void LogError(const std::string& text)
{
    CLRLog::Error(clrLogType::AA_Other, "{0}", {text});
}

}  // namespace

CLRDownloadHandlerFile::CLRDownloadHandlerFile(std::string localFilePath, std::int32_t bufferSize)
    : Engine::DownloadHandler(bufferSize > 0 ? static_cast<std::size_t>(bufferSize) : 0),
      m_localFilePath(std::move(localFilePath)),
      m_partPath(m_localFilePath + std::string(PART_SUFFIX))
{
    const std::filesystem::path directory = std::filesystem::path(m_localFilePath).parent_path();
    std::error_code error;
    if (!directory.empty()) {
        // The error is not examined here: a directory that could not be made shows up as a failed
        // open below.
        std::filesystem::create_directories(directory, error);
    }
    _stream = ::open(m_partPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    m_errno = _stream < 0 ? errno : 0;
    // Unlike _stream, this stays true after closing, so cleanup still knows that the part file was
    // created here.
    m_opened = _stream >= 0;
    if (m_opened) {
        m_writer = std::make_unique<CLRFileWriter::Stream>(_stream);
    }
    if (_stream < 0) {
        LogError("热更新> 无法创建下载文件：" + m_partPath + ": " + std::strerror(m_errno));
    }
}

CLRDownloadHandlerFile::~CLRDownloadHandlerFile()
{
    CloseStream();
    if (m_opened && !m_committed) {
        ::unlink(m_partPath.c_str());
    }
}

void CLRDownloadHandlerFile::ReceiveContentLength(std::uint64_t contentLength)
{
    _contentLength = static_cast<std::int32_t>(std::min<std::uint64_t>(contentLength, MAX_COUNT));
}

bool CLRDownloadHandlerFile::ReceiveData(std::span<const std::uint8_t> data)
{
    // The writer's failure is polled on each chunk, so a background write error stops the transfer
    // at the next one.
    if (data.empty() || _stream < 0 || m_completed || !m_writer || m_writer->Failed()) {
        return false;
    }
    // Comparing with the room left avoids overflowing the sum: at 2147483000 received, 647 bytes
    // remain and a chunk of 1024 is refused.
    if (data.size() > static_cast<std::size_t>(MAX_COUNT - _received)) {
        LogError("热更新> 下载文件超过 2147483647 字节：" + m_localFilePath);
        return false;
    }
    // No capacity means the last buffer went to the writer; a spare one from there saves a fresh
    // allocation.
    if (m_pending.capacity() == 0) {
        m_pending = m_writer->TakeSpare();
        m_pending.reserve(WRITE_BUFFER_SIZE);
    }
    m_pending.insert(m_pending.end(), data.begin(), data.end());
    // With chunks of 1024 bytes, the 256th fills the 262144 bytes and sends the piece off.
    if (m_pending.size() >= WRITE_BUFFER_SIZE) {
        m_writer->Submit(std::move(m_pending));
        m_pending = {};
    }
    _received += static_cast<std::int32_t>(data.size());
    return true;
}

std::string CLRDownloadHandlerFile::Digest()
{
    CloseStream();
    if (!m_writer || m_writeFailed) {
        return {};
    }
    return m_writer->TakeDigest();
}

void CLRDownloadHandlerFile::CompleteContent()
{
    // The rest goes to the writer without waiting: the main thread goes on with other transfers
    // while this file is finished (IsWritten); closing waits for it.
    m_completed = true;
    FinishWriting();
}

// May be called again after CompleteContent: with nothing pending it returns at once.
void CLRDownloadHandlerFile::FinishWriting()
{
    if (!m_writer || m_pending.empty()) {
        return;
    }
    // A small file (or a small rest with nothing queued) is done here at once: handing it over
    // would cost a frame per file, which small files cannot afford.
    if (m_pending.size() <= INLINE_WRITE_LIMIT && m_writer->IsIdle()) {
        m_writer->WriteHere(m_pending);
        m_pending.clear();
        return;
    }
    m_writer->Submit(std::move(m_pending));
    m_pending = {};
}

bool CLRDownloadHandlerFile::IsWritten() const
{
    // An idle writer is not enough, as gathered bytes may not have been handed over yet.
    return !m_writer || (m_pending.empty() && m_writer->IsIdle());
}

// With no announced length the total equals the bytes received, so progress jumps from 0 to 1 at
// the first chunk. With 2048 announced and 512 received it is 0.25.
float CLRDownloadHandlerFile::GetProgress() const
{
    const std::int32_t total = contentLength();
    if (total <= 0) {
        return 0.0f;
    }
    return std::clamp(static_cast<float>(_received) / static_cast<float>(total), 0.0f, 1.0f);
}

std::int32_t CLRDownloadHandlerFile::contentLength() const
{
    return std::max(_contentLength, _received);
}

// Each call moves the mark, so it suits a single reader: at 3000 and then 5000 bytes received, it
// returns 3000 and then 2000.
std::int32_t CLRDownloadHandlerFile::GetDeltaReceived()
{
    const std::int32_t delta = _received - _lastRecieved;
    _lastRecieved = _received;
    return delta;
}

bool CLRDownloadHandlerFile::Commit()
{
    // Closing comes first because m_writeFailed is settled only once the writer has finished.
    CloseStream();
    if (m_committed) {
        return true;
    }
    if (m_writeFailed || !m_writer) {
        LogError("热更新> 下载文件未完整写入，不能提交：" + m_partPath);
        return false;
    }
    // No flush per file: a killed client loses nothing the kernel holds, and the downloader syncs
    // the file system once before its manifest names the files (SyncFileSystem).
    struct stat info {};
    // lstat does not follow links, so a symbolic link at the part path is refused instead of
    // renamed over the target.
    if (!m_opened || ::lstat(m_partPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        LogError("热更新> 没有可提交的下载文件：" + m_partPath);
        return false;
    }
    // The part file lies beside its target, so the rename normally stays within one file system
    // and replaces the old file in one step.
    if (::rename(m_partPath.c_str(), m_localFilePath.c_str()) != 0) {
        LogError("热更新> 下载文件无法替换到位：" + m_localFilePath + ": " + std::strerror(errno));
        return false;
    }
    m_committed = true;
    return true;
}

void CLRDownloadHandlerFile::SyncFileSystem(const std::string& folder)
{
    const int file = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (file < 0) {
        return;
    }
    if (::syncfs(file) != 0) {
        LogError("热更新> 下载文件无法写入磁盘：" + folder + ": " + std::strerror(errno));
    }
    ::close(file);
}

// After a commit this leaves the disk alone. StorageErrno can be read afterwards, since closing
// has collected the writer's error.
void CLRDownloadHandlerFile::Discard()
{
    CloseStream();
    if (m_opened && !m_committed) {
        ::unlink(m_partPath.c_str());
    }
}

void CLRDownloadHandlerFile::CloseStream()
{
    if (_stream >= 0) {
        if (m_writer) {
            m_writer->Submit(std::move(m_pending));
            m_pending = {};
            // The wait must come before the descriptor is closed, or queued pieces would be
            // written to a closed one.
            m_writer->Wait();
            if (m_writer->Failed() && !m_writeFailed) {
                LogError("热更新> 写入下载文件失败：" + m_partPath + ": " + m_writer->ErrorText());
            }
            m_writeFailed = m_writer->Failed();
            if (m_writeFailed) {
                m_errno = m_writer->ErrorNumber();
            }
        }
        ::close(_stream);
        _stream = -1;
    }
}

void CLRDownloadHandlerFile::Dispose()
{
    CloseStream();
}

// An exhausted quota counts too. Other errors give false, and a failed request is then tried again
// while attempts remain.
bool CLRDownloadHandlerFile::IsStorageExhausted(int errorNumber)
{
    return errorNumber == ENOSPC || errorNumber == EROFS || errorNumber == EDQUOT;
}
