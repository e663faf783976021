#pragma once

#include <string>
#include <string_view>

// Text rules shared by the launcher's readers of outside documents (identity files, the
// version-control configuration).
//
//   std::string id = CLRText::Trim(CLRText::FromOutside(bytesAsText));
class CLRText {
public:
    CLRText() = delete;

    // Drops white space at both ends: ASCII blanks and controls 9-13 and the Unicode white-space
    // characters (no-break space, the U+2000 spaces, ideographic space, ...), since hand-edited
    // identity files and configurations pick them up from editors and chat tools.
    static std::string Trim(std::string_view text);
    // Text read from a file or a response as the launcher holds it: a leading UTF-8 byte-order
    // mark dropped and ill-formed UTF-8 replaced by U+FFFD, so nothing later writes bytes that are
    // not UTF-8 back to disk or into a URL.
    static std::string FromOutside(std::string_view bytes);
    // One URL path segment: every byte except the unreserved A-Z a-z 0-9 - . _ ~ as %XX, and a
    // segment of only dots fully encoded, so an identity value can never add, remove or climb
    // segments of the address it is put into ("a/b" → "a%2Fb", ".." → "%2E%2E").
    static std::string EscapePathSegment(std::string_view text);
    // A relative path of such segments joined by "/": a manifest name with a space, "#", "?", "%"
    // or non-ASCII letters still asks for that very file.
    static std::string EscapePath(std::string_view path);
    // ASCII letters only, as manifest names and digests are compared (no locale).
    static char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
    static std::string LowerAscii(std::string_view text);
    static bool EqualsIgnoreCaseAscii(std::string_view left, std::string_view right);
};
