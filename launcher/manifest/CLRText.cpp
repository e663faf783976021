/*
 * Cleans text that comes from outside and encodes it for URLs. Trim and FromOutside work on UTF-8
 * characters through Utf8, while escaping and case folding go byte by byte and treat ASCII letters
 * alone as letters. EscapePath cuts at slashes and passes each piece to EscapePathSegment, which
 * would encode a slash.
 */
#include "launcher/manifest/CLRText.h"

#include <algorithm>

#include "cslib/utility/Utf8.h"

namespace {

bool IsWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string CLRText::Trim(std::string_view text)
{
    using CSLib::Utility::Utf8;
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t next = begin;
        // Decoding moves next and not begin, so begin still points at the first kept character
        // when the loop stops.
        if (!IsWhiteSpace(Utf8::DecodeNext(text, next))) {
            break;
        }
        begin = next;
    }
    // The end is found by walking forward, because a UTF-8 sequence cannot be decoded backwards
    // safely when the text is ill-formed.
    std::size_t end = begin;
    std::size_t position = begin;
    while (position < text.size()) {
        const char32_t c = Utf8::DecodeNext(text, position);
        if (!IsWhiteSpace(c)) {
            // Inner blanks stay: " a b " ends with begin 1 and end 4, which gives "a b". Text of
            // white space alone leaves end equal to begin and gives an empty string.
            end = position;
        }
    }
    return std::string(text.substr(begin, end - begin));
}

std::string CLRText::FromOutside(std::string_view bytes)
{
    if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB && static_cast<unsigned char>(bytes[2]) == 0xBF) {
        // The mark is itself well-formed UTF-8 and is not white space to Trim, so neither step
        // would remove it later.
        bytes.remove_prefix(3);
    }
    return CSLib::Utility::Utf8::MakeWellFormed(bytes);
}

std::string CLRText::EscapePathSegment(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const bool onlyDots = !text.empty() && text.find_first_not_of('.') == std::string_view::npos;
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' || byte == '~' ||
                                (byte == '.' && !onlyDots);
        if (unreserved) {
            escaped.push_back(c);
        } else {
            escaped.push_back('%');
            // The byte 0x2F splits into 2 and F and gives "%2F"; a non-ASCII character gives one
            // such triple for each of its UTF-8 bytes.
            escaped.push_back(kHex[byte >> 4]);
            escaped.push_back(kHex[byte & 0x0F]);
        }
    }
    return escaped;
}

std::string CLRText::EscapePath(std::string_view path)
{
    std::string escaped;
    escaped.reserve(path.size());
    for (std::size_t start = 0;;) {
        const std::size_t slash = path.find('/', start);
        // Empty pieces are kept, so "a//b" and a closing slash come back unchanged.
        escaped += EscapePathSegment(
            path.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start));
        if (slash == std::string_view::npos) {
            return escaped;
        }
        escaped.push_back('/');
        start = slash + 1;
    }
}

std::string CLRText::LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        c = LowerAscii(c);
    }
    return lower;
}

bool CLRText::EqualsIgnoreCaseAscii(std::string_view left, std::string_view right)
{
    // Texts of different length are unequal, and bytes from 0x80 up must match exactly.
    return std::ranges::equal(left, right, [](char a, char b) { return LowerAscii(a) == LowerAscii(b); });
}
