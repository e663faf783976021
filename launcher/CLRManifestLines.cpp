/*
 * Holds the line-level rules of a manifest: splitting fields, parsing sizes, judging names and
 * making text fit for a log. Splitting and parsing work on views into the caller's text and copy
 * nothing, so the fields are valid only as long as that text. RejectReason combines the encoding
 * and name checks, and its empty result means the line may be used.
 */
#include "launcher/CLRManifestLines.h"

#include <cstdio>
#include <cstring>
#include <limits>

#include "cslib/utility/Utf8.h"
#include "launcher/CLRDownloadHandlerFile.h"

namespace {

// Space and the codes 9 to 13, which are tab, line feed, vertical tab, form feed and carriage
// return.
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
        // memcpy because the text may start at any address; a cast pointer could be misaligned.
        std::memcpy(&word, text.data() + index, sizeof word);
        // The mask picks the top bit of each of the eight bytes, which is set only outside ASCII.
        // A text of 11 bytes takes one round here and three in the loop below.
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

}  // namespace

// Returns the number of fields, or MAX_FIELDS + 1 when there are more than fit. Entries past the
// count are left as they were. Empty fields count: "a", tab, "b", tab gives three, the last one
// empty.
std::size_t CLRManifestLines::SplitFields(std::string_view line, std::string_view (&fields)[MAX_FIELDS])
{
    std::size_t count = 0;
    std::size_t start = 0;
    for (;;) {
        const void* tab = std::memchr(line.data() + start, '\t', line.size() - start);
        const std::size_t end = tab != nullptr ? static_cast<std::size_t>(static_cast<const char*>(tab) - line.data()) : line.size();
        // Checked before the store, so a surplus field is never written past the array.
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
    // One plus sign is accepted, after the blanks are trimmed. A minus sign fails the digit test
    // below, so a size is never negative.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    std::int64_t value = 0;
    constexpr std::int64_t limit = std::numeric_limits<std::int64_t>::max();
    for (const char character : text) {
        if (character < '0' || character > '9') {
            return false;
        }
        const int digit = character - '0';
        // Tests for overflow before it can happen. The limit is 9223372036854775807: with value
        // 922337203685477580 a digit 7 still fits, while for 8 the quotient drops to
        // 922337203685477579 and the text is refused.
        if (value > (limit - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    // Written only on success; after a failure the caller's size is unchanged.
    size = value;
    return true;
}

bool CLRManifestLines::IsSafeName(std::string_view name)
{
    if (name.empty() || name.front() == '/') {
        return false;
    }
    // "C:..." would name another drive where such paths exist.
    if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'))) {
        return false;
    }
    // A download in flight writes "<name>.clrpart"; a record of that name would be overwritten.
    if (name.ends_with(CLRDownloadHandlerFile::PART_SUFFIX)) {
        return false;
    }
    // One pass: no backslash, no NUL, no segment that is "..".
    std::size_t segmentStart = 0;
    // Runs one step past the end and treats that position as a slash, so the last segment is
    // checked too: "a/.." is refused at index 4, while "a/..b" has a last segment of three
    // characters and passes.
    for (std::size_t index = 0; index <= name.size(); ++index) {
        const char character = index < name.size() ? name[index] : '/';
        if (character == '\\' || character == '\0') {
            return false;
        }
        if (character == '/') {
            if (index - segmentStart == 2 && name[segmentStart] == '.' && name[segmentStart + 1] == '.') {
                return false;
            }
            segmentStart = index + 1;
        }
    }
    return true;
}

std::string CLRManifestLines::RejectReason(std::string_view line, std::string_view name)
{
    // The whole line is checked, not just the name, so a bad byte in the version or hash column
    // also drops it.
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
    // The limit is tested before each append, so an escape of four characters can take the text
    // from 199 to 203 before the dots.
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
