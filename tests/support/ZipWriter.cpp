/*
 * Builds zip archives from name and content pairs with libzip, and can falsify the sizes declared
 * in finished archive bytes. WriteZip writes to a path; ZipBytes runs it on a temporary file and
 * reads the result back. PatchDeclaredSize works on the raw bytes, finding headers by signature
 * and name, and leaves the compressed data as it was.
 */
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <stdlib.h>
#include <unistd.h>
#include <zip.h>

namespace TestSupport {

namespace {

// Zip fields are little-endian: 0x0102 is stored as 02 01 00 00. The caller must make sure that
// four bytes exist at this position.
void Put32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint16_t Get16(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

bool HasSignature(const std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t signature)
{
    for (int i = 0; i < 4; ++i) {
        if (bytes[at + i] != static_cast<std::uint8_t>(signature >> (8 * i))) {
            return false;
        }
    }
    return true;
}

// Patches every header of the given kind whose name matches; returns how many were patched.
int PatchHeaders(std::vector<std::uint8_t>& bytes, const std::string& name, std::uint32_t size, std::uint32_t signature,
                 std::size_t nameLengthAt, std::size_t nameAt, std::size_t sizeAt)
{
    int patched = 0;
    // The bound guarantees a whole fixed-size header before the name. The signature, name length
    // and size all lie in that part, so reading and patching them needs no further check.
    for (std::size_t at = 0; at + nameAt <= bytes.size(); ++at) {
        if (!HasSignature(bytes, at, signature)) {
            continue;
        }
        const std::size_t length = Get16(bytes, at + nameLengthAt);
        // Comparing lengths first keeps "a.txt" from matching the start of "a.txt.bak", and the
        // end of the name is checked before memcmp reads it.
        if (length == name.size() && at + nameAt + length <= bytes.size() &&
            std::memcmp(bytes.data() + at + nameAt, name.data(), length) == 0) {
            Put32(bytes, at + sizeAt, size);
            ++patched;
        }
    }
    return patched;
}

}  // namespace

void WriteZip(const std::string& path, const ZipEntries& entries, ZipMethod method)
{
    int code = 0;
    // ZIP_TRUNCATE discards a file already at the path, such as the empty one ZipBytes creates.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    ASSERT_NE(archive, nullptr) << "cannot create " << path << " (libzip error " << code << ")";
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            ASSERT_GE(zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8), 0) << zip_strerror(archive);
            continue;
        }
        // The source owns a copy, since the archive is written only at close; an empty entry needs none.
        void* copy = content.empty() ? nullptr : malloc(content.size());
        if (copy != nullptr) {
            std::memcpy(copy, content.data(), content.size());
        }
        // The final 1 hands the buffer to libzip, which releases it with free; that is why it
        // comes from malloc and not new.
        zip_source_t* source = zip_source_buffer(archive, copy, content.size(), copy != nullptr ? 1 : 0);
        ASSERT_NE(source, nullptr) << zip_strerror(archive);
        // With ZIP_FL_OVERWRITE a repeated name replaces the earlier entry instead of failing.
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        ASSERT_GE(index, 0) << name << ": " << zip_strerror(archive);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 method == ZipMethod::Store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
    }
    // Compression and writing happen here, so a full disk or a bad source shows up only at this
    // point.
    ASSERT_EQ(zip_close(archive), 0) << zip_strerror(archive);
}

std::vector<std::uint8_t> ZipBytes(const ZipEntries& entries, ZipMethod method)
{
    std::string pattern = (std::filesystem::temp_directory_path() / "pelago-zip-XXXXXX").string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        ADD_FAILURE() << "cannot create a temporary file";
        return {};
    }
    // mkstemp is used to reserve a unique name; WriteZip opens the file by path, so the descriptor
    // is not needed.
    close(fd);
    WriteZip(pattern, entries, method);
    std::ifstream in(pattern, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration.
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(pattern);
    return bytes;
}

bool PatchDeclaredSize(std::vector<std::uint8_t>& zipBytes, const std::string& entryName, std::uint32_t size)
{
    // The last three numbers are offsets from the start of a header: name length, name,
    // uncompressed size. In a local header these are 26, 30 and 22.
    const int local = PatchHeaders(zipBytes, entryName, size, 0x04034b50, 26, 30, 22);
    const int central = PatchHeaders(zipBytes, entryName, size, 0x02014b50, 28, 46, 24);
    // Both scans have run by now, so false does not mean the bytes are unchanged.
    return local > 0 && central > 0;
}

}  // namespace TestSupport
