#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/DownloadHandler.h"
#include "launcher/download/CLRFileWriter.h"
#include "launcher/manifest/CLRManifest.h"

// Streams the body of one web request into a file, so that a large file never sits in memory.
// The body goes to "<localFilePath>.clrpart", never to the target itself: the installed file
// stays untouched while the transfer runs and after it fails, and is replaced only by Commit,
// which the owner calls once it has verified the part file's digest. Killed at any moment, the
// client therefore leaves either the old file or a verified new one under the target name.
//
//   auto handler = std::make_shared<CLRDownloadHandlerFile>(savePath, 1024);
//   Engine::WebRequest request(url, timeout, handler);   ... co_await request.Send();
//   if (request.Error().empty() && handler->Digest() == record.HashOrMD5) {
//       handler->Commit();                               // renamed over savePath
//   } else { handler->Discard(); }
//
// Chunks (of the buffer size given, 1024 bytes for the downloader) are gathered into pieces of
// WRITE_BUFFER_SIZE bytes, which CLRFileWriter digests and writes on its own thread while the main
// thread goes on receiving; closing the stream (CompleteContent, CloseStream, Digest, Commit)
// hands over the rest and waits for all of it. A failed write fails the transfer (the next chunk
// is refused) and the part file is never committed.
// Counts are 32-bit: one transfer is limited to 2147483647 bytes; a longer body is refused, which
// fails the transfer.
class CLRDownloadHandlerFile : public Engine::DownloadHandler {
public:
    static constexpr std::string_view PART_SUFFIX = CLRManifest::PART_SUFFIX;
    static constexpr std::size_t WRITE_BUFFER_SIZE = 256 * 1024;
    // A rest this small is written on the calling thread when nothing else is queued.
    static constexpr std::size_t INLINE_WRITE_LIMIT = 64 * 1024;

    // Creates the directory of localFilePath if missing and opens (truncating) the part file.
    // A part file that cannot be opened is logged; the transfer then fails at its first chunk.
    CLRDownloadHandlerFile(std::string localFilePath, std::int32_t bufferSize);
    // Closes the file; a part file that was not committed is removed.
    ~CLRDownloadHandlerFile() override;

    void ReceiveContentLength(std::uint64_t contentLength) override;
    bool ReceiveData(std::span<const std::uint8_t> data) override;
    void CompleteContent() override;
    float GetProgress() const override;

    // The larger of the announced length and the bytes received.
    std::int32_t contentLength() const;
    // Bytes received since the previous call.
    std::int32_t GetDeltaReceived();
    std::int32_t Received() const { return _received; }

    const std::string& LocalFilePath() const { return m_localFilePath; }
    const std::string& PartPath() const { return m_partPath; }
    bool IsOpen() const { return _stream >= 0; }
    // MD5 (uppercase hex) of every byte written to the part file, taken as the bytes pass, so
    // verifying a download does not read the file back; "" when a write failed. Once, after the
    // transfer completed.
    std::string Digest();
    // Hands what is gathered to the writer without waiting for it (the transfer's end does).
    void FinishWriting();
    // Nothing is left to write: closing, Digest and Commit will not wait.
    bool IsWritten() const;

    // Renames the part file over the target. Only after the caller verified the part file. No
    // flush to the disk: a killed client loses nothing the kernel holds; durability against a
    // power loss comes from SyncFileSystem once per run, before a manifest names the files (and
    // a file cut short by a power loss fails the size check of the next run). False (logged) when there is no part file or the rename fails;
    // the target is then unchanged.
    bool Commit();
    // Everything written to the file system holding `folder` goes to the disk (one call per run).
    static void SyncFileSystem(const std::string& folder);
    // Removes the part file; the target is unchanged.
    void Discard();

    void CloseStream();
    void Dispose();

    // The errno of a part file that could not be opened or written (after the transfer ended);
    // 0 when nothing failed.
    int StorageErrno() const { return m_errno; }
    // A full or read-only file system: no line and no retry at once will help, the user must
    // make room.
    static bool IsStorageExhausted(int errorNumber);

private:
    std::string m_localFilePath;
    std::string m_partPath;
    std::int32_t _contentLength = -1;
    std::int32_t _received = 0;
    // The open part file's descriptor, -1 once closed.
    int _stream = -1;
    std::int32_t _lastRecieved = 0;
    // Only a part file this handler created is ever committed or removed.
    bool m_opened = false;
    bool m_committed = false;
    bool m_writeFailed = false;
    bool m_completed = false;
    int m_errno = 0;
    // Received bytes not yet handed to the writer.
    std::vector<std::uint8_t> m_pending;
    // Writes and digests the part file's pieces in the background; waited for before the file
    // is closed, digested or committed.
    std::unique_ptr<CLRFileWriter::Stream> m_writer;
};
