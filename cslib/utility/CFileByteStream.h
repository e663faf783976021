#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cslib/utility/IByteStream.h"

namespace CSLib::Utility {

// An IByteStream over a C file. The length is known for regular files and unknown for pipes and other
// devices. Read and write failures of the file throw std::runtime_error.
//
//   std::unique_ptr<CFileByteStream> file = CFileByteStream::Open("save.bin", "rb");
//   if (file) { stream.Write(*file); }
class CFileByteStream : public IByteStream {
public:
    // Opens `path` with an fopen mode ("rb", "wb", "r+b", "ab", ...); nullptr when it cannot be opened.
    static std::unique_ptr<CFileByteStream> Open(const std::string& path, const char* mode);

    // Uses an open file; closes it on destruction only when `owned`.
    CFileByteStream(std::FILE* file, bool canRead, bool owned);
    ~CFileByteStream() override;
    CFileByteStream(const CFileByteStream&) = delete;
    CFileByteStream& operator=(const CFileByteStream&) = delete;

    bool CanRead() const override { return m_canRead; }
    std::optional<std::int64_t> Length() const override;
    int Read(std::vector<std::uint8_t>& buffer, int offset, int count) override;
    void Write(const std::vector<std::uint8_t>& buffer, int offset, int count) override;

    // Pushes buffered writes to the operating system; throws std::runtime_error on failure.
    void Flush();
    std::FILE* File() const { return m_file; }

private:
    std::FILE* m_file;
    bool m_canRead;
    bool m_owned;
};

}  // namespace CSLib::Utility
