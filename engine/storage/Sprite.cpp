/*
 * Builds a sprite from PNG bytes by checking the signature and the first chunk, and takes the
 * pixel size from there without decoding the image. The encoded bytes then move into shared,
 * constant storage, so copies of a sprite do not duplicate them.
 */
#include "engine/storage/Sprite.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/ConsoleLog.h"

namespace Engine {

namespace {

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Signature, then the first chunk, which must be IHDR: length 13, type, width, height, ...
constexpr std::size_t kHeaderBytes = 8 + 4 + 4 + 13;
// The format's own limit on either dimension.
constexpr std::uint32_t kMaxDimension = 0x7FFFFFFFu;

// The caller guarantees four bytes from the given position. The most significant byte comes first:
// 00 00 01 00 reads as 256.
std::uint32_t ReadBigEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
           (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
}

std::optional<Sprite> Refuse(std::string* error, std::string text)
{
    if (error != nullptr) {
        *error = std::move(text);
    }
    return std::nullopt;
}

}  // namespace

std::optional<Sprite> Sprite::FromPng(std::string name, std::vector<std::uint8_t> bytes, std::string* error)
{
    // The length test has to come first: with at least 29 bytes present, the fixed positions read
    // below, up to byte 23, are all in range.
    if (bytes.size() < kHeaderBytes || !std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin())) {
        return Refuse(error, "sprite " + name + " is not a PNG image");
    }
    // After the 8 signature bytes come the chunk length at 8 to 11 and its type at 12 to 15; the
    // width and height follow at 16 and 20.
    if (ReadBigEndian32(bytes, 8) != 13 || bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' ||
        bytes[15] != 'R') {
        return Refuse(error, "sprite " + name + " has no PNG image header");
    }
    const std::uint32_t width = ReadBigEndian32(bytes, 16);
    const std::uint32_t height = ReadBigEndian32(bytes, 20);
    if (width == 0 || height == 0 || width > kMaxDimension || height > kMaxDimension) {
        return Refuse(
            error, "sprite " + name + " has an invalid size " + std::to_string(width) + "x" + std::to_string(height));
    }
    Sprite sprite;
    // The name is moved only now because the refusals above still use it in their messages.
    sprite.m_name = std::move(name);
    sprite.m_width = width;
    sprite.m_height = height;
    sprite.m_bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    return sprite;
}

// A default-constructed sprite has no storage, so it answers with a shared empty vector and the
// reference stays valid.
const std::vector<std::uint8_t>& Sprite::Bytes() const
{
    static const std::vector<std::uint8_t> kNone;
    return m_bytes ? *m_bytes : kNone;
}

bool Sprite::SetOuterUv(const glm::vec4& outerUv)
{
    // All four values are tested before the assignment, so a refusal never leaves a partly changed
    // rectangle. Finite values outside 0 to 1 are accepted.
    for (int i = 0; i < 4; ++i) {
        if (!std::isfinite(outerUv[i])) {
            ConsoleLog::Warning("Sprite {0}: an outer UV rectangle with a value that is not finite was refused",
                                m_name);
            return false;
        }
    }
    m_outerUv = outerUv;
    return true;
}

}  // namespace Engine
