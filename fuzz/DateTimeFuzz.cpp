// Drives the date-time text forms with arbitrary patterns and texts: formatting a fixed moment with the
// pattern, exact parsing of the text against it, and the lenient parse of the text.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "cslib/utility/DateTime.h"

using CSLib::Utility::DateTime;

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
        (void)parsed->ToBinary();
    }
    if (const auto parsed = DateTime::Parse(text)) {
        (void)parsed->ToString();
    }
    if (size >= 8) {
        std::int64_t bits = 0;
        for (int i = 0; i < 8; ++i) {
            bits = (bits << 8) | data[i];
        }
        if (const auto fromBinary = DateTime::FromBinary(bits)) {
            (void)fromBinary->ToBinary();
        }
    }
    return 0;
}
