#pragma once

#include <cstdint>
#include <string>

namespace TestSupport {

// The signature and the image header chunk of a PNG file: enough for a sprite's native size; the
// pixel data is not needed.
inline std::string PngHeader(std::uint32_t width, std::uint32_t height)
{
    std::string png = "\x89PNG\r\n\x1A\n";
    const auto put32 = [&](std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            png.push_back(static_cast<char>((v >> shift) & 0xFF));
        }
    };
    put32(13);
    png += "IHDR";
    put32(width);
    put32(height);
    png += std::string("\x08\x06\x00\x00\x00", 5);
    put32(0);  // checksum, not verified for the size
    return png;
}

}  // namespace TestSupport
