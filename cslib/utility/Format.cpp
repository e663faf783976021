/*
 * Expands format items in one pass from left to right, copying other text through unchanged. At
 * each opening brace the parser yields an index, an alignment and a format; the argument's text is
 * then padded and appended, and scanning resumes behind the item. Argument texts are never scanned
 * again, so braces inside them stay literal. Parsing reports failure by an empty optional, which
 * makes the main loop keep the brace as text.
 */
#include "cslib/utility/Format.h"

#include <cstddef>
#include <optional>

#include "cslib/utility/Utf8.h"

namespace CSLib::Utility {

namespace {

// Limits that keep a hostile format text from asking for gigabytes of padding.
constexpr std::size_t MaxIndex = 1'000'000;
constexpr std::size_t MaxAlignment = 1'000'000;

struct FormatItem {
    std::size_t index = 0;
    long alignment = 0;
    std::string_view format;
    // The main loop continues from here, both after a replaced item and after one kept as written.
    std::size_t end = 0;  // one past the closing brace
};

void SkipBlanks(std::string_view text, std::size_t& position)
{
    while (position < text.size() && text[position] == ' ') {
        ++position;
    }
}

// Needs at least one digit and a value below `limit`. Checking after each digit stops long before
// the multiplication could overflow: with a limit of 1'000'000, 999999 passes and 1000000 fails.
// On failure `position` may already have moved.
bool ReadNumber(std::string_view text, std::size_t& position, std::size_t limit, std::size_t& number)
{
    const std::size_t start = position;
    number = 0;
    while (position < text.size() && text[position] >= '0' && text[position] <= '9') {
        number = number * 10 + static_cast<std::size_t>(text[position] - '0');
        if (number >= limit) {
            return false;
        }
        ++position;
    }
    return position > start;
}

// Parses the item that starts with the '{' at `start`; nullopt when it is malformed.
std::optional<FormatItem> ParseItem(std::string_view text, std::size_t start)
{
    FormatItem item;
    std::size_t position = start + 1;
    if (!ReadNumber(text, position, MaxIndex, item.index)) {
        return std::nullopt;
    }
    SkipBlanks(text, position);
    if (position < text.size() && text[position] == ',') {
        ++position;
        SkipBlanks(text, position);
        bool negative = false;
        if (position < text.size() && text[position] == '-') {
            negative = true;
            ++position;
        }
        std::size_t width = 0;
        if (!ReadNumber(text, position, MaxAlignment, width)) {
            return std::nullopt;
        }
        item.alignment = negative ? -static_cast<long>(width) : static_cast<long>(width);
        SkipBlanks(text, position);
    }
    // The format runs up to the next brace of either kind. An opening brace ends it too, and the
    // check below then rejects the item, so a format cannot contain braces.
    if (position < text.size() && text[position] == ':') {
        const std::size_t formatStart = ++position;
        while (position < text.size() && text[position] != '}' && text[position] != '{') {
            ++position;
        }
        item.format = text.substr(formatStart, position - formatStart);
    }
    if (position >= text.size() || text[position] != '}') {
        return std::nullopt;
    }
    item.end = position + 1;
    return item;
}

// A positive alignment pads on the left, a negative one on the right, and text already wide enough
// is never cut. Width counts code points, not bytes, so a two-byte "é" with alignment 3 gets two
// blanks.
void AppendAligned(std::string& result, const std::string& text, long alignment)
{
    const std::size_t width = static_cast<std::size_t>(alignment < 0 ? -alignment : alignment);
    const std::size_t length = Utf8::CountCodePoints(text);
    const std::size_t padding = length < width ? width - length : 0;
    if (alignment > 0) {
        result.append(padding, ' ');
    }
    result += text;
    if (alignment < 0) {
        result.append(padding, ' ');
    }
}

}  // namespace

std::string Format(std::string_view format, std::span<const Value> args)
{
    std::string result;
    result.reserve(format.size() + 16);
    std::size_t position = 0;
    while (position < format.size()) {
        const char character = format[position];
        const bool doubled = position + 1 < format.size() && format[position + 1] == character;
        // Doubled braces must be tested before items: "{{0}}" becomes "{0}" and is not looked up
        // as argument 0.
        if ((character == '{' || character == '}') && doubled) {
            result.push_back(character);
            position += 2;
            continue;
        }
        if (character == '{') {
            const std::optional<FormatItem> item = ParseItem(format, position);
            if (item && item->index < args.size()) {
                AppendAligned(result, args[item->index].ToString(item->format), item->alignment);
                position = item->end;
                continue;
            }
            if (item) {
                // No argument for this index: the item stays in the text as written.
                result.append(format.substr(position, item->end - position));
                position = item->end;
                continue;
            }
        }
        // A lone '}' or a malformed item's '{' is kept as it is.
        result.push_back(character);
        ++position;
    }
    return result;
}

std::string Format(std::string_view format, std::initializer_list<Value> args)
{
    // The span only borrows the list's elements, which live until this call returns.
    return Format(format, std::span<const Value>(args.begin(), args.size()));
}

}  // namespace CSLib::Utility
