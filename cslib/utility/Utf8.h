#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace CSLib::Utility {

// UTF-8 helpers that never fail: an ill-formed sequence reads as U+FFFD, one per maximal
// subpart (a lead byte with the continuation bytes that were still valid for it), so a text
// with broken bytes counts, cuts and pads the same way it will later be displayed.
//
//   std::size_t n = Utf8::CountCodePoints("a\xE4\xB8\xAD");   // 2
//   std::string key = Utf8::PadRight(Utf8::Left(text, 32), 32);
class Utf8 {
public:
    static constexpr char32_t ReplacementCharacter = U'\uFFFD';

    // The code point starting at `position`, which is advanced past it (by at least one byte);
    // `position` must be below text.size().
    static char32_t DecodeNext(std::string_view text, std::size_t& position);
    static std::u32string Decode(std::string_view text);

    // Surrogates and values above U+10FFFF are encoded as U+FFFD.
    static void Append(std::string& target, char32_t codePoint);
    static std::string Encode(char32_t codePoint);
    static std::string Encode(std::u32string_view codePoints);

    static std::size_t CountCodePoints(std::string_view text);
    static bool IsWellFormed(std::string_view text);
    // The text itself when well-formed, else a copy with every ill-formed subpart as U+FFFD.
    static std::string MakeWellFormed(std::string_view text);

    // The first `count` code points (all of a shorter text), well-formed.
    static std::string Left(std::string_view text, std::size_t count);
    // The text, well-formed, followed by `pad` until it has `count` code points; a longer text
    // is not cut.
    static std::string PadRight(std::string_view text, std::size_t count, char32_t pad = U' ');
    static std::string PadLeft(std::string_view text, std::size_t count, char32_t pad = U' ');
};

}  // namespace CSLib::Utility
