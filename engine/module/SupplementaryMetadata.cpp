/*
 * Converts between the binary metadata document and SupplementaryMetadata. Reading checks the four
 * magic bytes, then walks the rest front to back through one Reader whose position moves with each
 * field, so fields must be read in the order they were written. A failed read leaves through one
 * helper that sets the result code and the optional reason. Writing applies the same text rules
 * before it emits a field, plus a strict version check that reading does not make; the registry
 * parses the version itself.
 */
#include "engine/module/SupplementaryMetadata.h"

#include <cstring>
#include <limits>

#include "cslib/utility/Utf8.h"
#include "engine/core/ConsoleLog.h"
#include "engine/module/SemanticVersion.h"

namespace Engine {

using CSLib::Utility::Utf8;

namespace {

constexpr std::uint8_t kMagic[4] = {'P', 'S', 'M', 'D'};

// Cursor over borrowed bytes, whose storage must outlive it. The position moves only after a
// length check, so it cannot pass the end and the subtraction in Remaining cannot wrap.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::size_t Remaining() const { return m_bytes.size() - m_position; }

    bool ReadU32(std::uint32_t& value)
    {
        if (Remaining() < 4) {
            return false;
        }
        value = 0;
        // The lowest byte comes first in the input, so the loop starts at the last one and shifts:
        // 02 01 00 00 gives 0x102, which is 258, whatever the byte order of the host.
        for (int index = 3; index >= 0; --index) {
            value = (value << 8) | m_bytes[m_position + static_cast<std::size_t>(index)];
        }
        m_position += 4;
        return true;
    }

    bool ReadI32(std::int32_t& value)
    {
        std::uint32_t raw = 0;
        if (!ReadU32(raw)) {
            return false;
        }
        // Copies the bit pattern, so FF FF FF FF becomes -1, which the callers refuse as a length
        // or a count.
        std::memcpy(&value, &raw, sizeof value);
        return true;
    }

    // A length-prefixed text: non-negative length within the limit and the input, well-formed
    // UTF-8 without NUL.
    bool ReadText(std::string& text, std::string& reason, const char* what)
    {
        std::int32_t length = 0;
        if (!ReadI32(length)) {
            reason = std::string("the ") + what + " is cut short";
            return false;
        }
        // The sign is tested first because the cast would turn -1 into a huge size. Zero is
        // refused too, so a document cannot hold an empty text.
        if (length <= 0 || static_cast<std::size_t>(length) > SupplementaryMetadata::kMaxTextBytes) {
            reason = std::string("the ") + what + " has an invalid length " + std::to_string(length);
            return false;
        }
        // Must come before the assign, which would otherwise read past the end of the span: a
        // length of 10 with 6 bytes left stops here.
        if (static_cast<std::size_t>(length) > Remaining()) {
            reason = std::string("the ") + what + " is cut short";
            return false;
        }
        text.assign(reinterpret_cast<const char*>(m_bytes.data() + m_position), static_cast<std::size_t>(length));
        m_position += static_cast<std::size_t>(length);
        // A string built from pointer and length keeps embedded NULs, so they need their own
        // search. On failure the text stays filled and the position has already moved, so the
        // caller must give up on the document.
        if (text.find('\0') != std::string::npos || !Utf8::IsWellFormed(text)) {
            reason = std::string("the ") + what + " is not a valid UTF-8 text";
            return false;
        }
        return true;
    }

private:
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_position = 0;
};

void WriteU32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

void WriteText(std::vector<std::uint8_t>& out, const std::string& text)
{
    // The cast loses nothing, because the builder passes its texts through IsWritableText first,
    // which caps the size at 4096.
    WriteU32(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

// Mirrors what ReadText refuses. If this accepted more, the builder would produce documents that
// Read rejects.
bool IsWritableText(const std::string& text)
{
    return !text.empty() && text.size() <= SupplementaryMetadata::kMaxTextBytes &&
           text.find('\0') == std::string::npos && Utf8::IsWellFormed(text);
}

std::optional<SupplementaryMetadata> Fail(MetadataResult code, std::string reason, MetadataResult& result,
                                          std::string* whyNot)
{
    result = code;
    if (whyNot != nullptr) {
        *whyNot = std::move(reason);
    }
    return std::nullopt;
}

}  // namespace

std::optional<SupplementaryMetadata> SupplementaryMetadata::Read(std::span<const std::uint8_t> bytes,
                                                                 MetadataResult& result, std::string* whyNot)
{
    if (bytes.empty()) {
        return Fail(MetadataResult::BadFormat, "no metadata bytes", result, whyNot);
    }
    if (bytes.size() < sizeof kMagic || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) {
        return Fail(MetadataResult::BadFormat, "the bytes are not a metadata document", result, whyNot);
    }
    Reader reader(bytes.subspan(sizeof kMagic));
    std::uint32_t formatVersion = 0;
    if (!reader.ReadU32(formatVersion)) {
        return Fail(MetadataResult::BadFormat, "the format version is cut short", result, whyNot);
    }
    // Decided before any later field is read, since the layout that follows is known only for this
    // version.
    if (formatVersion != kFormatVersion) {
        return Fail(MetadataResult::UnsupportedFormatVersion,
                    "format version " + std::to_string(formatVersion) + " is not read by this engine (it reads " +
                        std::to_string(kFormatVersion) + ")",
                    result, whyNot);
    }
    SupplementaryMetadata metadata;
    std::string reason;
    if (!reader.ReadText(metadata.libraryName, reason, "library name") ||
        !reader.ReadText(metadata.libraryVersion, reason, "library version")) {
        return Fail(MetadataResult::BadFormat, reason, result, whyNot);
    }
    std::int32_t count = 0;
    if (!reader.ReadI32(count)) {
        return Fail(MetadataResult::BadFormat, "the item count is cut short", result, whyNot);
    }
    // Every item takes at least five bytes, which bounds the count by the input before reserving.
    if (count < 0 || static_cast<std::size_t>(count) > reader.Remaining() / 5) {
        return Fail(MetadataResult::BadFormat, "the item count " + std::to_string(count) + " is invalid", result,
                    whyNot);
    }
    // With 12 bytes left the check above admits at most 2 items, so this allocation stays in
    // proportion to the input.
    metadata.items.reserve(static_cast<std::size_t>(count));
    for (std::int32_t index = 0; index < count; ++index) {
        std::string item;
        if (!reader.ReadText(item, reason, "item name")) {
            return Fail(MetadataResult::BadFormat, reason + " (item " + std::to_string(index) + ")", result, whyNot);
        }
        metadata.items.push_back(std::move(item));
    }
    // The items must use up the input exactly; one leftover byte refuses the document even though
    // its items were read.
    if (reader.Remaining() != 0) {
        return Fail(MetadataResult::BadFormat, "bytes follow the last item", result, whyNot);
    }
    result = MetadataResult::Ok;
    return metadata;
}

std::optional<std::vector<std::uint8_t>> BuildSupplementaryMetadata(const std::string& libraryName,
                                                                    const std::string& libraryVersion,
                                                                    const std::vector<std::string>& items)
{
    if (!IsWritableText(libraryName)) {
        ConsoleLog::Error("BuildSupplementaryMetadata: the library name must be 1 to {0} bytes of UTF-8 without NUL",
                          {SupplementaryMetadata::kMaxTextBytes});
        return std::nullopt;
    }
    if (!IsWritableText(libraryVersion) || !SemanticVersion::ParseStrict(libraryVersion)) {
        ConsoleLog::Error("BuildSupplementaryMetadata: \"{0}\" is not a version major.minor.patch", {libraryVersion});
        return std::nullopt;
    }
    // Read takes the count as a signed 32-bit number, so a larger one would come back negative or
    // truncated.
    if (items.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        ConsoleLog::Error("BuildSupplementaryMetadata: too many items for \"{0}\"", {libraryName});
        return std::nullopt;
    }
    std::vector<std::uint8_t> out(std::begin(kMagic), std::end(kMagic));
    WriteU32(out, SupplementaryMetadata::kFormatVersion);
    WriteText(out, libraryName);
    WriteText(out, libraryVersion);
    WriteU32(out, static_cast<std::uint32_t>(items.size()));
    // Items are checked while they are written. A bad one drops the partly filled buffer, so the
    // caller gets a whole document or nothing; an empty list gives a valid document with count 0.
    for (std::size_t index = 0; index < items.size(); ++index) {
        if (!IsWritableText(items[index])) {
            ConsoleLog::Error(
                "BuildSupplementaryMetadata: item {0} of \"{1}\" must be 1 to {2} bytes of UTF-8 "
                "without NUL",
                {index, libraryName, SupplementaryMetadata::kMaxTextBytes});
            return std::nullopt;
        }
        WriteText(out, items[index]);
    }
    return out;
}

}  // namespace Engine
