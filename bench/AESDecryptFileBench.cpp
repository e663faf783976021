// Decrypts one file to another with AESHelper, the way the loader does it (the whole file read into
// memory and decrypted in place), so bench/compare-core.sh can time it as a whole process beside
// `openssl enc -d -in CIPHER -out PLAIN` and compare both outputs with the original.
//
//   AESDecryptFileBench CIPHER_FILE PLAIN_FILE
//
// Key and IV are AESHelper's default texts. Exit status 1 on a read, decrypt or write failure.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "launcher/crypto/AESHelper.h"

namespace {

std::optional<std::vector<std::uint8_t>> ReadWhole(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<std::vector<std::uint8_t>> data;
    if (::fstat(fd, &info) == 0 && info.st_size >= 0) {
        data.emplace(static_cast<std::size_t>(info.st_size));
        std::size_t done = 0;
        while (done < data->size()) {
            const ssize_t got = ::read(fd, data->data() + done, data->size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                data.reset();
                break;
            }
            done += static_cast<std::size_t>(got);
        }
    }
    ::close(fd);
    return data;
}

bool WriteWhole(const char* path, const std::vector<std::uint8_t>& data)
{
    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
    return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CIPHER_FILE PLAIN_FILE\n", argv[0]);
        return 2;
    }
    auto cipher = ReadWhole(argv[1]);
    if (!cipher) {
        std::fprintf(stderr, "AESDecryptFileBench: cannot read %s: %s\n", argv[1], std::strerror(errno));
        return 1;
    }
    auto plain = AESHelper::Decrypt(std::move(*cipher), AESHelper::DefaultKey(), AESHelper::DefaultIv());
    if (!plain) {
        std::fprintf(stderr, "AESDecryptFileBench: %s does not decrypt (length or padding)\n", argv[1]);
        return 1;
    }
    if (!WriteWhole(argv[2], *plain)) {
        std::fprintf(stderr, "AESDecryptFileBench: cannot write %s: %s\n", argv[2], std::strerror(errno));
        return 1;
    }
    return 0;
}
