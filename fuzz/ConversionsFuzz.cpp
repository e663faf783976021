// Feeds arbitrary bytes to every text conversion, split, formatting and UTF-8 helper of the core
// library and checks the invariants that are cheap to state.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cslib/utility/CDirectoryInfo.h"
#include "cslib/utility/CStringHelper.h"
#include "cslib/utility/Convert.h"
#include "cslib/utility/Decimal.h"
#include "cslib/utility/EnumNames.h"
#include "cslib/utility/Format.h"
#include "cslib/utility/Utf8.h"
#include "cslib/utility/Value.h"

namespace {

// Target type for the enum conversions and splits. Its non-zero values are single bits, 1, 2 and
// 4, so sums of them such as 3 have no name of their own in the list.
enum class EFuzzFlag : int { NONE = 0, ONE = 1, TWO = 2, FOUR = 4 };

// Aborting turns a broken rule into a crash that the fuzzer records with its input. Unlike assert,
// it also works in builds that define NDEBUG.
void Check(bool condition)
{
    if (!condition) {
        std::abort();
    }
}

}  // namespace

CSLIB_ENUM_NAMES(EFuzzFlag, NONE, ONE, TWO, FOUR)

using namespace CSLib::Utility;

namespace {

void FuzzConversions(std::string_view text)
{
    // Results that are dropped here and further down still serve a purpose: the call itself must
    // survive every text.
    Convert::To<std::int8_t>(text);
    Convert::To<std::uint8_t>(text);
    Convert::To<std::int16_t>(text);
    Convert::To<std::uint16_t>(text);
    const std::optional<std::int32_t> int32 = Convert::To<std::int32_t>(text);
    Convert::To<std::uint32_t>(text);
    const std::optional<std::int64_t> int64 = Convert::To<std::int64_t>(text);
    Convert::To<std::uint64_t>(text);
    // A text that reads as a 32-bit value reads as the same 64-bit value.
    Check(!int32 || (int64 && *int64 == *int32));
    // An empty optional never equals a number, so a printed value that fails to parse is caught as
    // well as one that parses differently.
    if (int64) {
        Check(Convert::To<std::int64_t>(Value(*int64).ToString()) == int64);
    }

    // NaN is the one value that differs from itself, so the self-comparison keeps it out of a
    // round trip it could not pass. Infinities do enter the block.
    if (const std::optional<double> number = Convert::To<double>(text); number && *number == *number) {
        // The plain text of a double reads back as the same value.
        const std::optional<double> back = Convert::To<double>(Value(*number).ToString());
        Check(back && *back == *number);
        Value(*number).ToString("F2");
        Value(*number).ToString("N3");
        Value(*number).ToString("0.0%");
    }
    if (const std::optional<float> number = Convert::To<float>(text); number && *number == *number) {
        const std::optional<float> back = Convert::To<float>(Value(*number).ToString());
        Check(back && *back == *number);
    }
    // The scale is compared beside the value, so a text form that gives an equal number with
    // another scale still fails. The bit form is held to equal value only.
    if (const std::optional<Decimal> number = Convert::To<Decimal>(text)) {
        const std::optional<Decimal> back = Decimal::Parse(number->ToString());
        Check(back && *back == *number && back->Scale() == number->Scale());
        const std::optional<Decimal> fromBits = Decimal::FromBits(number->GetBits());
        Check(fromBits && *fromBits == *number);
        number->ToString("F3");
        number->ToDouble();
    }
    Convert::To<bool>(text);
    Convert::To<char>(text);
    Convert::To<char32_t>(text);
    Convert::To<DateTime>(text);
    Convert::To<EFuzzFlag>(text);
    CStringHelper::ToEnum(text, EFuzzFlag::NONE);
    CStringHelper::ToDouble(text, 0.0);
}

void FuzzSplits(std::string_view text)
{
    std::optional<std::vector<std::string>> array;
    std::vector<std::string> list;
    const bool splitArray = CStringHelper::SplitByComma(text, array);
    const bool splitList = CStringHelper::SplitByComma(text, list);
    // Both overloads must agree, and they return false for empty text only.
    Check(splitArray == splitList && splitArray == !text.empty());
    if (array) {
        // The parts joined with the separator give the text back.
        std::string joined;
        // Empty parts have to be kept and nothing trimmed for this to hold: "a,,b" must give "a",
        // "" and "b", which join to "a,,b" again.
        for (std::size_t index = 0; index < array->size(); ++index) {
            joined += (index > 0 ? "," : "") + (*array)[index];
        }
        Check(joined == text && *array == list);
    }
    std::vector<int> numbers;
    CStringHelper::SplitByVerticalLine<int>(text, numbers);
    std::optional<std::vector<double>> doubles;
    CStringHelper::SplitByColon<double>(text, doubles);
    std::vector<EFuzzFlag> flags;
    CStringHelper::SplitBySemicolon<EFuzzFlag>(text, flags);
    std::map<int, std::vector<std::int64_t>> map;
    CStringHelper::Split<std::int64_t>(text, ';', ',', map);

    CStringHelper::ContainUnicode(text);
    std::string before;
    // The call must succeed for every text, with or without brackets, and what it puts in "before"
    // must be a leading piece of that text.
    Check(CStringHelper::GetStringFromBrackets(text, before));
    Check(before.size() <= text.size() && text.substr(0, before.size()) == before);
}

void FuzzFormat(std::string_view text)
{
    // One argument of each of several kinds, so a placeholder in the fuzzed text can meet a
    // fraction, a negative integer, non-ASCII text, a date-time or a decimal.
    const Value args[] = {Value(1.5), Value(-42), Value("中文"), Value(DateTime(2026, 12, 23, 1, 2, 3)),
                          Value(*Decimal::Parse("-12.345"))};
    Format(text, std::span<const Value>(args));
    // With no arguments, any index that the text names is out of range.
    Format(text, std::span<const Value>());
    for (const Value& arg : args) {
        // Here the whole input serves as the format specifier of a single value.
        arg.ToString(text);
    }
    // The fuzzer's bytes must stay unchanged, so the path is worked on in a copy.
    std::string path(text);
    CDirectoryInfo::Standardization(path);
    CDirectoryInfo::MatchesPattern(text, text);
}

void FuzzUtf8(std::string_view text)
{
    const std::string wellFormed = Utf8::MakeWellFormed(text);
    Check(Utf8::IsWellFormed(wellFormed));
    // Repair must leave well-formed text untouched and must change anything else.
    Check(Utf8::IsWellFormed(text) == (wellFormed == text));
    const std::u32string codePoints = Utf8::Decode(text);
    Check(codePoints.size() == Utf8::CountCodePoints(text));
    // Decoding the raw text and decoding its repaired form must give the same code points, so both
    // treat bad bytes alike.
    Check(Utf8::Encode(codePoints) == wellFormed);
    Check(Utf8::Decode(wellFormed) == codePoints);
    // Lengths are counted in code points, not bytes. With 5 code points, half is 2 and the padded
    // text has 8; with empty text they are 0 and 3.
    const std::size_t half = codePoints.size() / 2;
    Check(Utf8::CountCodePoints(Utf8::Left(text, half)) == half);
    Check(Utf8::CountCodePoints(Utf8::PadRight(text, codePoints.size() + 3)) == codePoints.size() + 3);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // The view borrows the fuzzer's buffer: a NUL byte is ordinary content, and no terminator
    // follows the last byte.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    FuzzConversions(text);
    FuzzSplits(text);
    FuzzFormat(text);
    FuzzUtf8(text);
    return 0;
}
