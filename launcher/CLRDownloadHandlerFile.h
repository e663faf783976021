#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/net/DownloadHandler.h"

// Streams the body of one web request into a file, so that a large file never sits in memory.
// The body goes to "<localFilePath>.clrpart", never to the target itself: the installed file
// stays untouched while the transfer runs and after it fails, and is replaced only by Commit,
// which the owner calls once it has verified the part file's digest. Killed at any moment, the
// client therefore leaves either the old file or a verified new one under the target name.
//
//   auto handler = std::make_shared<CLRDownloadHandlerFile>(savePath, 1024);
//   Engine::WebRequest request(url, timeout, handler);   ... co_await request.Send();
//   if (request.Error().empty() && CMd5::EncodeFile(handler->PartPath()) == record.HashOrMD5) {
//       handler->Commit();                               // renamed over savePath
//   } else { handler->Discard(); }
//
// Every chunk is written to the file before the next one is accepted. Counts are 32-bit: one
// transfer is limited to 2147483647 bytes; a longer body is refused, which fails the transfer.
class CLRDownloadHandlerFile : public Engine::DownloadHandler {
public:
    static constexpr std::string_view PART_SUFFIX = ".clrpart";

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

    // Flushes the part file to the disk and renames it over the target. Only after the caller
    // verified the part file. False (logged) when there is no part file or the rename fails;
    // the target is then unchanged.
    bool Commit();
    // Removes the part file; the target is unchanged.
    void Discard();

    void CloseStream();
    void Dispose();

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
};
