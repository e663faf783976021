#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Engine {

// A text resource as stored: its name (without extension) and its bytes. Text() drops a leading
// UTF-8 byte-order mark; Bytes() keeps the file exactly.
class TextAsset {
public:
    TextAsset(std::string name, std::vector<std::uint8_t> bytes) : m_name(std::move(name)), m_bytes(std::move(bytes)) {}

    const std::string& Name() const { return m_name; }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }
    std::string Text() const
    {
        const bool bom = m_bytes.size() >= 3 && m_bytes[0] == 0xEF && m_bytes[1] == 0xBB && m_bytes[2] == 0xBF;
        return std::string(m_bytes.begin() + (bom ? 3 : 0), m_bytes.end());
    }

private:
    std::string m_name;
    std::vector<std::uint8_t> m_bytes;
};

}  // namespace Engine
