// Drives the date-time text forms with arbitrary patterns and texts: formatting a fixed moment with the
// pattern, exact parsing of the text against it, and the lenient parse of the text. What is read back
// must read the same again: a parsed moment formatted with its pattern reads back to the same text,
// and the binary form of a moment gives back that moment and kind.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cslib/utility/DateTime.h"

using CSLib::Utility::DateTime;

namespace {

void Check(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

bool SameMoment(const DateTime& left, const DateTime& right) { return left == right && left.Kind() == right.Kind(); }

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
        // Formatting may drop what the pattern cannot show, but only once. A formatted text need not
        // parse: fields of varying width side by side ("Fh", "hmm") can print digits that read
        // differently.
        const std::string shown = parsed->ToString(pattern);
        const auto again = DateTime::ParseExact(shown, pattern);
        // "F" prints nothing for zero digits, so the digits after it shift into it: not checked.
        Check(!again.has_value() || pattern.find('F') != std::string_view::npos || again->ToString(pattern) == shown);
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
