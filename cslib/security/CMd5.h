#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace CSLib::Security {

// MD5 digests as 32 uppercase hexadecimal characters, the form the manifests carry. Every
// operation is stateless and may be called from any thread.
//
//   std::string digest = CMd5::EncodeFile(path);   // "" when the file cannot be read (logged)
//   bool same = digest == record.HashOrMD5;        // exact text comparison, uppercase
class CMd5 {
public:
    // Digest of the UTF-8 bytes of strValue.
    static std::string EncodeString(std::string_view strValue);
    // An absent string (null) gives the empty text, unlike the empty string, which has a digest.
    static std::string EncodeString(const std::string* strValue);
    // Digest of strValue's bytes in the named encoding ("GB2312", "UTF-16LE", ...; see TextEncoding).
    // A text the encoding cannot hold, or an unknown encoding, gives the empty text: no digest of
    // some other bytes is ever passed off as the text's digest.
    static std::string EncodeString(std::string_view strValue, std::string_view encoding);
    static std::string EncodeString(const std::string* strValue, std::string_view encoding);

    // Digest of the file's whole content, read in large blocks and never held in memory whole.
    // Any failure (missing file, no access, read error) goes to CDebugOut::LogError and gives "".
    static std::string EncodeFile(std::string_view strFileName);
};

// An MD5 digest fed piece by piece, for bytes that pass by anyway (a download being written), so
// they need not be read back. One object per stream of bytes; not shared between threads.
//
//   CMd5Stream digest;
//   digest.Update(chunk);            // as the chunks arrive
//   std::string text = digest.Final(); // same text as CMd5::EncodeFile of those bytes
class CMd5Stream {
public:
    CMd5Stream();
    ~CMd5Stream();
    CMd5Stream(const CMd5Stream&) = delete;
    CMd5Stream& operator=(const CMd5Stream&) = delete;

    // False once the digest has failed; later pieces are ignored.
    bool Update(std::span<const std::uint8_t> bytes);
    // Uppercase hexadecimal of everything given, "" when the digest failed; then starts afresh.
    std::string Final();

private:
    struct Context;
    std::unique_ptr<Context> m_context;
};

}  // namespace CSLib::Security
