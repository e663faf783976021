/*
 * Reads version text into numbers and identifier lists, writes it back and orders versions by
 * precedence. Both public parsers go through Parse and differ by one strict flag: it cuts off
 * build metadata, then the prerelease, and reads what is left as dotted numbers. ComparePrecedence
 * goes from the most to the least significant part and stops at the first difference. Parse
 * failures pass through Fail, which fills the optional reason, and end in an empty optional, so no
 * half-read version reaches the caller.
 */
#include "engine/module/SemanticVersion.h"

#include <algorithm>
#include <limits>

namespace Engine {

namespace {

bool IsBlank(char character)
{
    return character == ' ' || (character >= '\t' && character <= '\r');
}

bool IsDigit(char character)
{
    return character >= '0' && character <= '9';
}

bool IsIdentifierCharacter(char character)
{
    return IsDigit(character) || (character >= 'A' && character <= 'Z') || (character >= 'a' && character <= 'z') ||
           character == '-';
}

// Empty text is no number, so the missing part between the dots of "1..2" fails.
bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// Keeps empty parts and gives at least one: "1..2" yields "1", "" and "2", and empty text yields
// one empty part, which lets the callers refuse it. The parts are views into the caller's text.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    std::size_t begin = 0;
    while (true) {
        const std::size_t end = text.find(separator, begin);
        if (end == std::string_view::npos) {
            parts.push_back(text.substr(begin));
            return parts;
        }
        parts.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
}

std::string Join(const std::vector<std::string>& parts)
{
    std::string joined;
    for (const std::string& part : parts) {
        if (!joined.empty()) {
            joined += '.';
        }
        joined += part;
    }
    return joined;
}

bool Fail(std::string* whyNot, std::string reason)
{
    if (whyNot != nullptr) {
        *whyNot = std::move(reason);
    }
    return false;
}

bool ParseNumber(std::string_view text, bool strict, std::uint64_t& value, std::string* whyNot)
{
    if (!AllDigits(text)) {
        return Fail(whyNot, "a version part is not a number: \"" + std::string(text) + "\"");
    }
    if (strict && text.size() > 1 && text.front() == '0') {
        return Fail(whyNot, "a version part has a leading zero: \"" + std::string(text) + "\"");
    }
    value = 0;
    for (char digit : text) {
        const auto add = static_cast<std::uint64_t>(digit - '0');
        // Tests before multiplying, as the unsigned arithmetic would wrap silently. With value
        // 1844674407370955161, the digit 5 gives exactly the largest 64-bit number and passes,
        // while 6 lowers the limit to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - add) / 10) {
            return Fail(whyNot, "a version part is too large: \"" + std::string(text) + "\"");
        }
        value = value * 10 + add;
    }
    return true;
}

bool ParseIdentifiers(std::string_view text, bool prerelease, bool strict, std::vector<std::string>& identifiers,
                      std::string* whyNot)
{
    const char* kind = prerelease ? "prerelease" : "build metadata";
    for (std::string_view identifier : Split(text, '.')) {
        if (identifier.empty()) {
            return Fail(whyNot, std::string("an empty ") + kind + " identifier");
        }
        if (!std::all_of(identifier.begin(), identifier.end(), IsIdentifierCharacter)) {
            return Fail(whyNot, std::string("a ") + kind + " identifier holds a character other than " +
                                    "letters, digits and '-': \"" + std::string(identifier) + "\"");
        }
        // Build identifiers skip this test and the trimming below, so "+007" keeps its zeros; they
        // take no part in the order.
        if (prerelease && strict && identifier.size() > 1 && identifier.front() == '0' && AllDigits(identifier)) {
            return Fail(whyNot,
                        "a numeric prerelease identifier has a leading zero: \"" + std::string(identifier) + "\"");
        }
        // A lenient reading drops leading zeros of numeric prerelease identifiers as it does in the
        // numbers, so that its text form is always a strict version.
        if (prerelease && AllDigits(identifier) && identifier.size() > 1) {
            // Leaves at least one digit: "007" becomes "7", and "000", where the search finds
            // nothing, is cut by its size less one to "0".
            identifier.remove_prefix(std::min(identifier.find_first_not_of('0'), identifier.size() - 1));
        }
        identifiers.emplace_back(identifier);
    }
    return true;
}

// Numeric identifiers may be longer than any integer type: compare them as digit strings.
int CompareNumeric(std::string_view left, std::string_view right)
{
    // Zeros are stripped so that length can stand for magnitude: "9" against "10" is settled by
    // one digit against two, and equal lengths compare digit by digit. A zero becomes empty text,
    // shorter than any other number.
    left.remove_prefix(std::min(left.find_first_not_of('0'), left.size()));
    right.remove_prefix(std::min(right.find_first_not_of('0'), right.size()));
    if (left.size() != right.size()) {
        return left.size() < right.size() ? -1 : 1;
    }
    const int order = left.compare(right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

// Orders "2" before "10" by value, and text by character code, so "Beta" comes before "alpha".
int CompareIdentifier(std::string_view left, std::string_view right)
{
    const bool leftNumeric = AllDigits(left);
    const bool rightNumeric = AllDigits(right);
    if (leftNumeric && rightNumeric) {
        return CompareNumeric(left, right);
    }
    if (leftNumeric != rightNumeric) {
        return leftNumeric ? -1 : 1;  // numeric identifiers have lower precedence
    }
    const int order = left.compare(right);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

template <typename T>
int Compare(T left, T right)
{
    return left < right ? -1 : (left > right ? 1 : 0);
}

}  // namespace

SemanticVersion::SemanticVersion(std::uint64_t major, std::uint64_t minor, std::uint64_t patch)
    : m_major(major), m_minor(minor), m_patch(patch)
{
}

std::optional<SemanticVersion> SemanticVersion::ParseLenient(std::string_view text, std::string* whyNot)
{
    return Parse(text, false, whyNot);
}

std::optional<SemanticVersion> SemanticVersion::ParseStrict(std::string_view text, std::string* whyNot)
{
    return Parse(text, true, whyNot);
}

std::optional<SemanticVersion> SemanticVersion::Parse(std::string_view text, bool strict, std::string* whyNot)
{
    // Blanks go first so that the "v" is found behind them; a blank after the "v" stays and fails
    // as part of a number.
    if (!strict) {
        while (!text.empty() && IsBlank(text.front())) {
            text.remove_prefix(1);
        }
        while (!text.empty() && IsBlank(text.back())) {
            text.remove_suffix(1);
        }
        if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) {
            text.remove_prefix(1);
        }
    }
    // Comes after the trimming so that a lenient "v" alone, or only blanks, counts as empty.
    if (text.empty()) {
        Fail(whyNot, "the version text is empty");
        return std::nullopt;
    }

    SemanticVersion version;
    std::string_view core = text;
    // The '+' must be looked for first because build metadata may hold a '-': in "1.0.0+a-b" the
    // dash belongs to the build, not to a prerelease.
    const std::size_t plus = core.find('+');
    if (plus != std::string_view::npos) {
        if (!ParseIdentifiers(core.substr(plus + 1), false, strict, version.m_build, whyNot)) {
            return std::nullopt;
        }
        core = core.substr(0, plus);
    }
    // Only the first '-' separates; later ones belong to the identifiers, as in "1.0.0-x-y" with
    // the prerelease "x-y".
    const std::size_t dash = core.find('-');
    if (dash != std::string_view::npos) {
        if (!ParseIdentifiers(core.substr(dash + 1), true, strict, version.m_prerelease, whyNot)) {
            return std::nullopt;
        }
        core = core.substr(0, dash);
    }

    const std::vector<std::string_view> parts = Split(core, '.');
    if (strict ? parts.size() != 3 : parts.size() > 3) {
        Fail(whyNot, strict ? "a version has exactly three parts major.minor.patch"
                            : "a version has at most three parts major.minor.patch");
        return std::nullopt;
    }
    // The count check above keeps the index within these three. Parts not given keep their default
    // 0, so a lenient "1.2" reads as 1.2.0.
    std::uint64_t* targets[] = {&version.m_major, &version.m_minor, &version.m_patch};
    for (std::size_t index = 0; index < parts.size(); ++index) {
        if (!ParseNumber(parts[index], strict, *targets[index], whyNot)) {
            return std::nullopt;
        }
    }
    return version;
}

std::string SemanticVersion::Prerelease() const
{
    return Join(m_prerelease);
}

std::string SemanticVersion::BuildMetadata() const
{
    return Join(m_build);
}

SemanticVersion SemanticVersion::BaseVersion() const
{
    return SemanticVersion(m_major, m_minor, m_patch);
}

std::string SemanticVersion::ToString() const
{
    std::string text = std::to_string(m_major) + '.' + std::to_string(m_minor) + '.' + std::to_string(m_patch);
    if (!m_prerelease.empty()) {
        text += '-' + Prerelease();
    }
    if (!m_build.empty()) {
        text += '+' + BuildMetadata();
    }
    return text;
}

int SemanticVersion::ComparePrecedence(const SemanticVersion& other) const
{
    if (int order = Compare(m_major, other.m_major); order != 0) {
        return order;
    }
    if (int order = Compare(m_minor, other.m_minor); order != 0) {
        return order;
    }
    if (int order = Compare(m_patch, other.m_patch); order != 0) {
        return order;
    }
    // A release outranks every prerelease of the same numbers.
    if (m_prerelease.empty() || other.m_prerelease.empty()) {
        // false orders below true, so the side with identifiers ranks lower; two releases compare
        // equal.
        return Compare(m_prerelease.empty(), other.m_prerelease.empty());
    }
    // The first differing identifier decides: for rc.2 against rc.10, index 0 ties and index 1
    // compares 2 with 10, so rc.2 is lower.
    const std::size_t common = std::min(m_prerelease.size(), other.m_prerelease.size());
    for (std::size_t index = 0; index < common; ++index) {
        if (int order = CompareIdentifier(m_prerelease[index], other.m_prerelease[index]); order != 0) {
            return order;
        }
    }
    // When the shared identifiers tie, the longer list ranks higher.
    return Compare(m_prerelease.size(), other.m_prerelease.size());
}

}  // namespace Engine
