// Drives the date-time text forms with arbitrary patterns and texts: formatting a fixed moment with the
// pattern, exact parsing of the text against it, and the lenient parse of the text. What is read back
// must read the same again: a parsed moment formatted with its pattern reads back to the same text,
// and the binary form of a moment gives back that moment and kind.
#include "cslib/utility/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using CSLib::Utility::DateTime;

namespace {

void Check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

bool SameMoment(const DateTime& left, const DateTime& right)
{
    return left == right && left.Kind() == right.Kind();
}

// Number fields of varying width side by side ("yd", "Fh", "hmm") print digits that read back split
// differently, and "F" prints nothing for zero digits: such patterns cannot promise a text round trip.
bool TextRoundTripHolds(std::string_view pattern)
{
    if (pattern.find('F') != std::string_view::npos) {
        return false;
    }
    constexpr std::string_view numberFields = "yMdhHmsfz";
    bool previousWasNumber = false;
    for (std::size_t i = 0; i < pattern.size();) {
        const char letter = pattern[i];
        if (letter == '"' || letter == '\'') {
            // A quoted literal separates fields only when it prints something.
            const std::size_t close = pattern.find(letter, i + 1);
            const std::size_t end = close == std::string_view::npos ? pattern.size() : close;
            if (end > i + 1) {
                previousWasNumber = false;
            }
            i = end + 1;
            continue;
        }
        if (letter == '%') {
            ++i;
            continue;
        }
        if (letter == '\\') {
            previousWasNumber = previousWasNumber && i + 1 >= pattern.size();
            i += 2;
            continue;
        }
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == letter) {
            ++run;
        }
        const bool isNumber =
            numberFields.find(letter) != std::string_view::npos && !((letter == 'M' || letter == 'd') && run >= 3);
        if (isNumber && previousWasNumber) {
            return false;
        }
        previousWasNumber = isNumber;
        i += run;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // Everything before the first NUL is the pattern, the rest the text.
    const std::size_t split = input.find('\0');
    const std::string_view pattern = input.substr(0, split);
    const std::string_view text = split == std::string_view::npos ? input : input.substr(split + 1);

    const DateTime moment(DateTime::MaxTicks - 12345);
    (void)moment.ToString(pattern);
    (void)DateTime(0).ToString(pattern);
    if (const auto parsed = DateTime::ParseExact(text, pattern)) {
        // Formatting may drop what the pattern cannot show, but only once.
        const std::string shown = parsed->ToString(pattern);
        const auto again = DateTime::ParseExact(shown, pattern);
        Check(!again.has_value() || !TextRoundTripHolds(pattern) || again->ToString(pattern) == shown);
        const auto fromBinary = DateTime::FromBinary(parsed->ToBinary());
        Check(fromBinary.has_value() && SameMoment(*fromBinary, *parsed));
    }
    if (const auto parsed = DateTime::Parse(text)) {
        const std::string shown = parsed->ToString();
        const auto again = DateTime::Parse(shown);
        Check(again.has_value() && again->ToString() == shown);
    }
    if (size >= 8) {
        std::int64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits = static_cast<std::int64_t>((static_cast<std::uint64_t>(bits) << 8) | data[i]);
        }
        if (const auto fromBinary = DateTime::FromBinary(bits)) {
            const auto again = DateTime::FromBinary(fromBinary->ToBinary());
            Check(again.has_value() && SameMoment(*again, *fromBinary));
        }
    }
    return 0;
}
