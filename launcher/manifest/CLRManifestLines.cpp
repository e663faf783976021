#include "launcher/manifest/CLRManifestLines.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "cslib/utility/Utf8.h"
#include "launcher/manifest/CLRManifest.h"

namespace {

bool IsBlank(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

// Eight bytes at a time: almost every manifest line is ASCII and skips the UTF-8 decoder.
bool IsAscii(std::string_view text)
{
    std::size_t index = 0;
    for (; index + 8 <= text.size(); index += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + index, sizeof word);
        if ((word & 0x8080808080808080ull) != 0) {
            return false;
        }
    }
    for (; index < text.size(); ++index) {
        if (static_cast<unsigned char>(text[index]) >= 0x80) {
            return false;
        }
    }
    return true;
}

// True when one of the eight bytes of word is `byte` (the exact zero-byte test, no false hits).
bool HasByte(std::uint64_t word, char byte)
{
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const std::uint64_t x = word ^ (0x0101010101010101ull * static_cast<unsigned char>(byte));
    return (~(((x & low7) + low7) | x | low7)) != 0;
}

// A backslash, a NUL, or the first dot of a ".." segment at data[at].
bool IsUnsafeAt(const char* data, std::size_t size, std::size_t at)
{
    const char character = data[at];
    if (character == '\\' || character == '\0') {
        return true;
    }
    return character == '.' && at + 1 < size && data[at + 1] == '.' && (at == 0 || data[at - 1] == '/') &&
           (at + 2 == size || data[at + 2] == '/');
}

}  // namespace

std::size_t CLRManifestLines::SplitFields(std::string_view line, std::string_view (&fields)[MAX_FIELDS])
{
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const void* tab = std::memchr(line.data() + start, '\t', line.size() - start);
        const std::size_t end =
            tab != nullptr ? static_cast<std::size_t>(static_cast<const char*>(tab) - line.data()) : line.size();
        if (count == MAX_FIELDS) {
            return MAX_FIELDS + 1;
        }
        fields[count++] = line.substr(start, end - start);
        if (tab == nullptr) {
            return count;
        }
        start = end + 1;
    }
}

bool CLRManifestLines::ParseSize(std::string_view text, std::int64_t& size)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // from_chars would take a "-" and stop at the first non-digit; both must fail here.
    if (text.empty() || text.front() < '0' || text.front() > '9') {
        return false;
    }
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const std::from_chars_result parsed = std::from_chars(text.data(), end, value);
    if (parsed.ec != std::errc() || parsed.ptr != end) {
        return false;
    }
    size = value;
    return true;
}

bool CLRManifestLines::IsSafeName(std::string_view name)
{
    if (name.empty() || name.front() == '/') {
        return false;
    }
    // "C:..." would name another drive where such paths exist.
    if (name.size() >= 2 && name[1] == ':' &&
        ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return false;
    }
    // A download in flight writes "<name>.clrpart"; a record of that name would be overwritten.
    if (name.ends_with(CLRManifest::PART_SUFFIX)) {
        return false;
    }
    // One pass, eight bytes at a time: only a word holding a '.', a backslash or a NUL is looked
    // at byte by byte (no backslash, no NUL, no segment that is "..").
    const char* const data = name.data();
    const std::size_t size = name.size();
    std::size_t index = 0;
    for (; index + 8 <= size; index += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + index, sizeof word);
        if (!HasByte(word, '.') && !HasByte(word, '\\') && !HasByte(word, '\0')) {
            continue;
        }
        for (std::size_t at = index; at < index + 8; ++at) {
            if (IsUnsafeAt(data, size, at)) {
                return false;
            }
        }
    }
    for (; index < size; ++index) {
        if (IsUnsafeAt(data, size, index)) {
            return false;
        }
    }
    return true;
}

std::string CLRManifestLines::RejectReason(std::string_view line, std::string_view name)
{
    if (!IsAscii(line) && !CSLib::Utility::Utf8::IsWellFormed(line)) {
        return "不是有效的 UTF-8 文本";
    }
    if (!IsSafeName(name)) {
        return "文件名可能离开资源目录";
    }
    return {};
}

std::string CLRManifestLines::Printable(std::string_view text)
{
    constexpr std::size_t maxShown = 200;
    std::string shown;
    for (std::size_t index = 0; index < text.size() && shown.size() < maxShown; ++index) {
        const unsigned char character = static_cast<unsigned char>(text[index]);
        if (character < 0x20 || character >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", character);
            shown += escaped;
        } else {
            shown += static_cast<char>(character);
        }
    }
    if (shown.size() >= maxShown) {
        shown += "...";
    }
    return shown;
}
