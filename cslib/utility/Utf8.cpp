/*
 * Reads, writes, measures and pads UTF-8 with one shared idea of what counts as a character.
 * Functions that read a text step through it with DecodeNext, which moves the caller's position,
 * and re-encoded output goes through Append, which writes only well-formed sequences. Because
 * counting, cutting and repairing use the same steps, a broken subpart is one U+FFFD in each of
 * them. Nothing is kept between calls.
 */
#include "cslib/utility/Utf8.h"

namespace CSLib::Utility {

namespace {

bool InRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

}  // namespace

// The lead byte fixes how many continuation bytes follow and supplies the top bits; each
// continuation byte then adds six more. For E4 B8 AD the value goes 0x4, 0x138, 0x4E2D.
char32_t Utf8::DecodeNext(std::string_view text, std::size_t& position)
{
    const auto lead = static_cast<unsigned char>(text[position]);
    // The lead is consumed before any check, so loops over a text move forward even on broken
    // input.
    ++position;
    if (lead < 0x80) {
        return lead;
    }

    // Well-formed sequences (Unicode table 3-7): the range of the second byte depends on the
    // lead, which excludes overlong forms, surrogates and values above U+10FFFF.
    int continuation = 0;
    unsigned char secondLow = 0x80;
    unsigned char secondHigh = 0xBF;
    char32_t value = 0;
    // C0 and C1 are left out because they could only encode values below 0x80, which fit in one
    // byte.
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuation = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuation = 2;
        value = lead & 0x0F;
        // E0 followed by a byte below A0 would stay under 0x800, and ED followed by A0 or above
        // would land in the surrogates from D800.
        if (lead == 0xE0) {
            secondLow = 0xA0;
        } else if (lead == 0xED) {
            secondHigh = 0x9F;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuation = 3;
        value = lead & 0x07;
        // F0 followed by a byte below 90 would stay under 0x10000; F4 followed by 90 or above
        // would pass 0x10FFFF.
        if (lead == 0xF0) {
            secondLow = 0x90;
        } else if (lead == 0xF4) {
            secondHigh = 0x8F;
        }
    } else {
        // Stray continuation bytes, C0, C1 and F5 to FF end here, one replacement per byte.
        return ReplacementCharacter;
    }

    for (int index = 0; index < continuation; ++index) {
        // A sequence cut off by the end of the text gives one replacement for all its bytes: a
        // final E4 B8 counts once.
        if (position >= text.size()) {
            return ReplacementCharacter;
        }
        const auto byte = static_cast<unsigned char>(text[position]);
        const bool valid = index == 0 ? InRange(byte, secondLow, secondHigh) : InRange(byte, 0x80, 0xBF);
        if (!valid) {
            // The offending byte is not consumed: it may start the next sequence.
            return ReplacementCharacter;
        }
        value = (value << 6) | (byte & 0x3F);
        ++position;
    }
    return value;
}

std::u32string Utf8::Decode(std::string_view text)
{
    std::u32string result;
    // Each code point consumes at least one byte, so the byte count is an upper bound.
    result.reserve(text.size());
    std::size_t position = 0;
    while (position < text.size()) {
        result.push_back(DecodeNext(text, position));
    }
    return result;
}

void Utf8::Append(std::string& target, char32_t codePoint)
{
    // U+FFFD itself then takes the three-byte branch below.
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = ReplacementCharacter;
    }
    if (codePoint < 0x80) {
        target.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        target.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        target.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        target.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        target.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        target.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        target.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        target.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        target.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        target.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::string Utf8::Encode(char32_t codePoint)
{
    std::string result;
    Append(result, codePoint);
    return result;
}

std::string Utf8::Encode(std::u32string_view codePoints)
{
    std::string result;
    result.reserve(codePoints.size());
    for (char32_t codePoint : codePoints) {
        Append(result, codePoint);
    }
    return result;
}

std::size_t Utf8::CountCodePoints(std::string_view text)
{
    std::size_t count = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        DecodeNext(text, position);
        ++count;
    }
    return count;
}

bool Utf8::IsWellFormed(std::string_view text)
{
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t start = position;
        const char32_t codePoint = DecodeNext(text, position);
        // A genuine U+FFFD in the text takes three bytes; a replacement for broken bytes does not
        // end on a three-byte EF BF BD.
        if (codePoint == ReplacementCharacter && text.substr(start, position - start) != "\xEF\xBF\xBD") {
            return false;
        }
    }
    return true;
}

std::string Utf8::MakeWellFormed(std::string_view text)
{
    if (IsWellFormed(text)) {
        return std::string(text);
    }
    std::string result;
    // A replacement takes three bytes and may stand for a single bad one, so the result can
    // outgrow the input; the reserve is only a starting size.
    result.reserve(text.size() + 8);
    std::size_t position = 0;
    while (position < text.size()) {
        Append(result, DecodeNext(text, position));
    }
    return result;
}

// Characters are decoded and written again rather than cut out as bytes, so broken input comes out
// repaired and can be longer in bytes than its source.
std::string Utf8::Left(std::string_view text, std::size_t count)
{
    std::string result;
    std::size_t position = 0;
    for (std::size_t taken = 0; taken < count && position < text.size(); ++taken) {
        Append(result, DecodeNext(text, position));
    }
    return result;
}

std::string Utf8::PadRight(std::string_view text, std::size_t count, char32_t pad)
{
    std::string result = MakeWellFormed(text);
    // Length is in code points, not bytes: one three-byte character padded to 3 gets two pads.
    for (std::size_t length = CountCodePoints(result); length < count; ++length) {
        Append(result, pad);
    }
    return result;
}

std::string Utf8::PadLeft(std::string_view text, std::size_t count, char32_t pad)
{
    // The padding is built first and the body joined once, which avoids repeated insertion at the
    // front.
    const std::string body = MakeWellFormed(text);
    std::string result;
    for (std::size_t length = CountCodePoints(body); length < count; ++length) {
        Append(result, pad);
    }
    return result + body;
}

}  // namespace CSLib::Utility
