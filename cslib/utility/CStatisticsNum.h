#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "cslib/utility/CDebugOut.h"
#include "cslib/utility/CSingleton.h"
#include "cslib/utility/CStatisticsEntry.h"
#include "cslib/utility/EnumNames.h"
#include "cslib/utility/TextEncoding.h"
#include "cslib/utility/Value.h"

namespace CSLib::Utility {

// Counts occurrences per key, optionally for at most Limit distinct keys, and writes the counts
// as a GB2312 text report sorted by count. One shared instance per key type, and as many more
// as callers construct.
//
//   CStatisticsNum<std::string>::Instance().AddNum("monster_killed");
//   CStatisticsNum<std::string>::Instance().SaveToFile("/tmp/stat.txt");   // "monster_killed : 1"
//
// A count never leaves the signed 32-bit range: an AddNum or SubNum that would overflow it
// answers false and changes nothing. Not synchronised.
template <typename KEY>
class CStatisticsNum : public CSingleton<CStatisticsNum<KEY>> {
public:
    CStatisticsNum() = default;

    bool AddNum(const KEY& key) { return AddNum(key, 1); }

    bool AddNum(const KEY& key, std::int32_t n)
    {
        if (n <= 0) {
            return false;
        }
        auto found = m_objects.find(key);
        if (found == m_objects.end()) {
            if (m_limit != 0 && m_objects.size() >= m_limit) {
                return false;
            }
            m_objects.emplace(key, n);
            return true;
        }
        if (found->second > std::numeric_limits<std::int32_t>::max() - n) {
            return false;
        }
        found->second += n;
        return true;
    }

    bool SubNum(const KEY& key) { return SubNum(key, 1); }

    bool SubNum(const KEY& key, std::int32_t n)
    {
        if (n <= 0) {
            return false;
        }
        auto found = m_objects.find(key);
        if (found == m_objects.end() || found->second < std::numeric_limits<std::int32_t>::min() + n) {
            return false;
        }
        found->second -= n;
        return true;
    }

    std::int32_t GetNum(const KEY& key) const
    {
        auto found = m_objects.find(key);
        return found == m_objects.end() ? 0 : found->second;
    }

    // The sum of all counts, held at the ends of the signed 32-bit range when it passes them.
    std::int32_t TotalNum() const
    {
        std::int64_t total = 0;
        for (const auto& [key, num] : m_objects) {
            total += num;
        }
        return static_cast<std::int32_t>(std::clamp<std::int64_t>(total, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max()));
    }

    // Removes every key whose count is exactly 0; negative counts stay.
    void ClearEmpty()
    {
        std::erase_if(m_objects, [](const auto& entry) { return entry.second == 0; });
    }

    // Writes "key : count" lines sorted by ascending count (keys of equal count in no promised
    // order), each also to CDebugOut::Log between "SaveToFile 开始" and "SaveToFile 结束".
    // Throws std::system_error when the file cannot be created or written and
    // std::runtime_error when a line has a character GB2312 cannot hold.
    void SaveToFile(const std::string& fileName) const
    {
        std::vector<CStatisticsEntry<KEY>> entries;
        entries.reserve(m_objects.size());
        for (const auto& [key, num] : m_objects) {
            entries.emplace_back(key, num);
        }
        std::sort(entries.begin(), entries.end(),
                  [](const CStatisticsEntry<KEY>& a, const CStatisticsEntry<KEY>& b) { return a.Num() < b.Num(); });

        std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "wb"), &std::fclose);
        if (!file) {
            throw std::system_error(errno, std::generic_category(), "cannot create '" + fileName + "'");
        }
        CDebugOut::Log("SaveToFile 开始");
        for (const CStatisticsEntry<KEY>& entry : entries) {
            const std::string line = KeyText(entry.Key()) + " : " + std::to_string(entry.Num());
            std::optional<std::vector<std::uint8_t>> bytes = TextEncoding::FromUtf8(line + "\n", "GB2312");
            if (!bytes) {
                throw std::runtime_error("cannot write '" + line + "' in GB2312");
            }
            if (std::fwrite(bytes->data(), 1, bytes->size(), file.get()) != bytes->size()) {
                throw std::system_error(errno, std::generic_category(), "cannot write '" + fileName + "'");
            }
            CDebugOut::Log(line);
        }
        CDebugOut::Log("SaveToFile 结束");
        if (std::fclose(file.release()) != 0) {
            throw std::system_error(errno, std::generic_category(), "cannot write '" + fileName + "'");
        }
    }

    std::uint16_t Limit() const { return m_limit; }
    void SetLimit(std::uint16_t value) { m_limit = value; }
    const std::map<KEY, std::int32_t>& Objects() const { return m_objects; }
    std::map<KEY, std::int32_t>& Objects() { return m_objects; }

    // The text of a key in the report; an absent key (empty optional, null pointer) is the empty text.
    template <typename K>
    static std::string KeyText(const K& key)
    {
        if constexpr (requires {
                          key.has_value();
                          *key;
                      }) {
            return key.has_value() ? KeyText(*key) : std::string();
        } else if constexpr (std::is_same_v<std::decay_t<K>, const char*> || std::is_same_v<std::decay_t<K>, char*>) {
            return key ? std::string(key) : std::string();
        } else if constexpr (std::is_pointer_v<K> || requires {
                                 key.get();
                                 *key;
                             }) {
            return key ? KeyText(*key) : std::string();
        } else if constexpr (std::is_constructible_v<Value, const K&>) {
            return Value(key).ToString();
        } else {
            std::ostringstream text;
            text << key;
            return text.str();
        }
    }

private:
    std::uint16_t m_limit = 0;
    std::map<KEY, std::int32_t> m_objects;
};

}  // namespace CSLib::Utility
