#include "cslib/utility/TextEncoding.h"

#include <cerrno>
#include <string>

#include <iconv.h>

namespace CSLib::Utility {

namespace {

std::string CanonicalName(std::string_view encoding)
{
    std::string name;
    name.reserve(encoding.size());
    for (char c : encoding) {
        name += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    // Unmarked UTF-16/32 would make the converter write a byte-order mark and pick its own order.
    if (name == "UTF8") {
        return "UTF-8";
    }
    if (name == "UNICODE" || name == "UTF-16" || name == "UTF16") {
        return "UTF-16LE";
    }
    if (name == "UTF-32" || name == "UTF32") {
        return "UTF-32LE";
    }
    return name;
}

// One converter per call: a converter carries shift state and is not safe to share between threads.
class Converter {
public:
    // An empty name would pick the locale's character set, and "//TRANSLIT" or "//IGNORE"
    // suffixes would replace or drop characters instead of failing: neither is a named encoding.
    explicit Converter(std::string_view encoding)
        : m_handle(encoding.empty() || encoding.find('/') != std::string_view::npos
                       ? reinterpret_cast<iconv_t>(-1)
                       : iconv_open(CanonicalName(encoding).c_str(), "UTF-8"))
    {
    }
    ~Converter()
    {
        if (Valid()) {
            iconv_close(m_handle);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool Valid() const { return m_handle != reinterpret_cast<iconv_t>(-1); }
    iconv_t Handle() const { return m_handle; }

private:
    iconv_t m_handle;
};

}  // namespace

bool TextEncoding::IsSupported(std::string_view encoding)
{
    return Converter(encoding).Valid();
}

std::optional<std::vector<std::uint8_t>> TextEncoding::FromUtf8(std::string_view text, std::string_view encoding)
{
    Converter converter(encoding);
    if (!converter.Valid()) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> output(text.size() * 4 + 16);
    char* in = const_cast<char*>(text.data());  // iconv's interface is not const-correct; it only reads
    std::size_t inLeft = text.size();
    std::size_t produced = 0;
    for (;;) {
        char* out = reinterpret_cast<char*>(output.data()) + produced;
        std::size_t outLeft = output.size() - produced;
        const std::size_t result = iconv(converter.Handle(), inLeft > 0 ? &in : nullptr, &inLeft, &out, &outLeft);
        produced = output.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            if (inLeft == 0) {
                break;  // the flush call (null input) has run: any closing shift sequence is written
            }
            continue;
        }
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        // EILSEQ: a character the encoding cannot hold or bad UTF-8; EINVAL: a cut-off sequence.
        return std::nullopt;
    }
    output.resize(produced);
    return output;
}

}  // namespace CSLib::Utility
