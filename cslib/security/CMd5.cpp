#include "cslib/security/CMd5.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "cslib/security/EncodedBytes.h"
#include "cslib/utility/CDebugOut.h"

namespace CSLib::Security {

namespace {

// Large enough that the per-call cost of read() vanishes against the digest, small enough to stay
// in the outer cache levels while the digest reads it back.
constexpr std::size_t READ_BLOCK = std::size_t{1} << 20;

const EVP_MD* Md5()
{
    // Fetched once: an implicit fetch on every digest costs a provider lookup. Kept for the process.
    static const EVP_MD* md = EVP_MD_fetch(nullptr, "MD5", nullptr);
    return md;
}

struct DigestContextDeleter {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextDeleter>;

DigestContext NewDigest()
{
    DigestContext ctx(EVP_MD_CTX_new());
    if (ctx && (Md5() == nullptr || EVP_DigestInit_ex2(ctx.get(), Md5(), nullptr) != 1)) {
        ctx.reset();
    }
    return ctx;
}

// The 16 digest bytes as uppercase hexadecimal, two digits each; "" when the digest failed.
std::string FinishDigest(EVP_MD_CTX* ctx)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(ctx, digest, &length) != 1) {
        return {};
    }
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string text(2 * length, '0');
    for (unsigned int i = 0; i < length; ++i) {
        text[2 * i] = hexDigits[digest[i] >> 4];
        text[2 * i + 1] = hexDigits[digest[i] & 0x0F];
    }
    return text;
}

std::string ErrorText(int error)
{
    return std::error_code(error, std::generic_category()).message();
}

// Closes the descriptor on every path out of EncodeFile.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }

private:
    int m_fd;
};

}  // namespace

std::string CMd5::EncodeString(std::string_view strValue)
{
    DigestContext ctx = NewDigest();
    if (!ctx || EVP_DigestUpdate(ctx.get(), strValue.data(), strValue.size()) != 1) {
        return {};
    }
    return FinishDigest(ctx.get());
}

std::string CMd5::EncodeString(const std::string* strValue)
{
    if (strValue == nullptr) {
        return {};
    }
    return EncodeString(std::string_view(*strValue));
}

std::string CMd5::EncodeString(std::string_view strValue, std::string_view encoding)
{
    std::string digest;
    VisitEncodedBytes(strValue, encoding, [&digest](std::string_view bytes) { digest = EncodeString(bytes); });
    return digest;
}

std::string CMd5::EncodeString(const std::string* strValue, std::string_view encoding)
{
    if (strValue == nullptr) {
        return {};
    }
    return EncodeString(std::string_view(*strValue), encoding);
}

struct CMd5Stream::Context {
    DigestContext digest = NewDigest();
    bool failed = !digest;
};

CMd5Stream::CMd5Stream() : m_context(std::make_unique<Context>()) {}
CMd5Stream::~CMd5Stream() = default;

bool CMd5Stream::Update(std::span<const std::uint8_t> bytes)
{
    if (m_context->failed) {
        return false;
    }
    if (!bytes.empty() && EVP_DigestUpdate(m_context->digest.get(), bytes.data(), bytes.size()) != 1) {
        m_context->failed = true;
    }
    return !m_context->failed;
}

std::string CMd5Stream::Final()
{
    std::string text = m_context->failed ? std::string() : FinishDigest(m_context->digest.get());
    m_context = std::make_unique<Context>();
    return text;
}

std::string CMd5::EncodeFile(std::string_view strFileName)
{
    const std::string path(strFileName);
    // Opened read-only without locks, so other readers and writers of the file are not kept out.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.Get() < 0) {
        Utility::CDebugOut::LogError("CMd5.EncodeFile: cannot open \"{0}\": {1}", path, ErrorText(errno));
        return {};
    }
    // Only a hint for the kernel's read-ahead; a failure changes nothing.
    (void)::posix_fadvise(file.Get(), 0, 0, POSIX_FADV_SEQUENTIAL);

    CMd5Stream digest;
    const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(READ_BLOCK);
    for (;;) {
        const ssize_t got = ::read(file.Get(), buffer.get(), READ_BLOCK);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            Utility::CDebugOut::LogError("CMd5.EncodeFile: cannot read \"{0}\": {1}", path, ErrorText(errno));
            return {};
        }
        if (got == 0) {
            break;
        }
        if (!digest.Update(std::span<const std::uint8_t>(buffer.get(), static_cast<std::size_t>(got)))) {
            break;
        }
    }
    std::string text = digest.Final();
    if (text.empty()) {
        Utility::CDebugOut::LogError("CMd5.EncodeFile: digest failed for \"{0}\"", path);
    }
    return text;
}

}  // namespace CSLib::Security
