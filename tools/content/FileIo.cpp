/*
 * Small file helpers shared by the packing and writing steps: whole-file reads that report failure
 * as text, the common options for atomic writes, a byte-to-text view and a check for single path
 * segments.
 */
#include "tools/content/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace PelagoContent {

namespace fs = std::filesystem;

// Returns nullopt and sets `error` on failure; an empty file is a success with an empty vector.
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
    // The size only saves reallocations. If it cannot be had, the read still runs to the end of
    // the stream.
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

// Asks for a unique temporary name, so that two writes to the same target do not share one.
CSLib::Utility::AtomicFile::Options OutputWrite(unsigned mode, bool replaceExisting)
{
    CSLib::Utility::AtomicFile::Options options;
    options.mode = mode;
    options.replaceExisting = replaceExisting;
    options.temporary = CSLib::Utility::AtomicFile::Temporary::Unique;
    return options;
}

// The view does not own the bytes, so they must outlive it.
std::string_view AsText(std::span<const std::uint8_t> bytes)
{
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Refuses ".." anywhere, so "a..b" fails too, while "1.0.0" passes.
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
