#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

// Splits manifest and journal texts into lines and lines into TAB fields without copying, and
// checks what a record line may carry. Shared by CLRManifest and CLRTempManifest.
class CLRManifestLines {
public:
    CLRManifestLines() = delete;

    static constexpr std::string_view UTF8_BOM = "\xEF\xBB\xBF";
    static constexpr std::size_t MAX_FIELDS = 8;

    // Calls onLine(line, number, terminated) for every line; `lfOnly` ends lines at LF alone,
    // otherwise LF, CR LF and CR end a line. A trailing empty line is not reported. A leading
    // byte-order mark is skipped.
    template <typename OnLine>
    static bool ForEachLine(std::string_view text, bool lfOnly, OnLine&& onLine)
    {
        if (text.substr(0, UTF8_BOM.size()) == UTF8_BOM) {
            text.remove_prefix(UTF8_BOM.size());
        }
        return ForEachLineFrom(text, lfOnly, 1, onLine);
    }

    // The same for a piece of a longer text that begins at a line start: no byte-order mark is
    // looked for, and the first line is numbered firstNumber.
    template <typename OnLine>
    static bool ForEachLineFrom(std::string_view text, bool lfOnly, std::size_t firstNumber, OnLine&& onLine)
    {
        std::size_t number = firstNumber - 1;
        std::size_t start = 0;
        while (start < text.size()) {
            // memchr for LF, then for a CR before it: far quicker than a search for either byte.
            const void* lineFeed = std::memchr(text.data() + start, '\n', text.size() - start);
            std::size_t end = lineFeed != nullptr
                                  ? static_cast<std::size_t>(static_cast<const char*>(lineFeed) - text.data())
                                  : text.size();
            if (!lfOnly) {
                if (const void* carriage = std::memchr(text.data() + start, '\r', end - start)) {
                    end = static_cast<std::size_t>(static_cast<const char*>(carriage) - text.data());
                }
            }
            const bool terminated = end < text.size();
            ++number;
            if (!onLine(text.substr(start, end - start), number, terminated)) {
                return false;
            }
            start = end + 1;
            if (!lfOnly && terminated && text[end] == '\r' && start < text.size() && text[start] == '\n') {
                ++start;
            }
        }
        return true;
    }

    // Splits at TAB into fields[0..MAX_FIELDS); answers the number of fields, or MAX_FIELDS + 1
    // when there are more.
    static std::size_t SplitFields(std::string_view line, std::string_view (&fields)[MAX_FIELDS]);

    // A non-negative decimal integer with an optional "+" and blanks (TAB to CR, space) around it.
    static bool ParseSize(std::string_view text, std::int64_t& size);

    // Why a record line must be dropped, or empty when it may stay: not UTF-8, or a name that
    // could leave its folder.
    static std::string RejectReason(std::string_view line, std::string_view name);

    static bool IsSafeName(std::string_view name);
    // The line shown in an error message: invalid bytes and control characters escaped, cut.
    static std::string Printable(std::string_view text);
};
