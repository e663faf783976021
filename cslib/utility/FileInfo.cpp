/*
 * Answers each query from one stored path and caches nothing. File system errors arrive through
 * std::error_code and become a fallback value.
 */
#include "cslib/utility/FileInfo.h"

#include <chrono>
#include <system_error>

namespace CSLib::Utility {

namespace {

// Ticks of 1970-01-01 00:00:00 counted from 0001-01-01.
constexpr std::int64_t UnixEpochTicks = 621'355'968'000'000'000;

}  // namespace

FileInfo::FileInfo(std::filesystem::path path) : m_path(std::move(path)) {}

std::string FileInfo::Name() const
{
    return m_path.filename().string();
}

std::string FileInfo::FullName() const
{
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(m_path, error);
    if (error) {
        // When the path cannot be made absolute, the stored one is used. Normalising works on the
        // text alone, so symbolic links are not followed.
        full = m_path;
    }
    return full.lexically_normal().string();
}

bool FileInfo::Exists() const
{
    std::error_code error;
    return std::filesystem::is_regular_file(m_path, error);
}

DateTime FileInfo::LastWriteTime() const
{
    std::error_code error;
    const auto written = std::filesystem::last_write_time(m_path, error);
    if (error) {
        return DateTime();
    }
    // The file clock's epoch varies by platform, so the time first moves to the system clock,
    // counted from 1970. One tick is 100 ns: a second adds 10'000'000.
    const auto sinceEpoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
    const std::int64_t ticks =
        UnixEpochTicks +
        std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>>(sinceEpoch).count();
    const std::optional<DateTime> utc = DateTime::FromTicks(ticks, DateTimeKind::Utc);
    return utc ? utc->ToLocalTime() : DateTime();
}

}  // namespace CSLib::Utility
