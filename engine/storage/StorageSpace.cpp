/*
 * Answers how much room is left on the storage behind a path. A value set within the process comes
 * first, then one from the environment, and otherwise the path is measured with statvfs; the MiB
 * answer is the byte answer divided down. The set value and the last reported bad text are shared
 * across the process under one mutex.
 */
#include "engine/storage/StorageSpace.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string_view>
#include <system_error>

#include <stdlib.h>
#include <sys/statvfs.h>

#include "engine/core/ConsoleLog.h"

namespace Engine {

namespace {

std::mutex g_mutex;
std::optional<std::int64_t> g_override;
std::string g_lastBadVariable;  // logged once per value: the download checks often

std::optional<std::int64_t> FromVariable()
{
    const char* text = getenv(StorageSpace::kOverrideVariable);
    if (text == nullptr || text[0] == '\0') {
        return std::nullopt;
    }
    const std::string_view view(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(view.data(), view.data() + view.size(), value);
    // The text must be digits to its last character: "512" passes, while "512MB" stops from_chars
    // early, "-1" fails the sign test and a number too large for int64 sets the error.
    if (error == std::errc() && end == view.data() + view.size() && value >= 0) {
        return value;
    }
    std::lock_guard lock(g_mutex);
    if (g_lastBadVariable != view) {
        g_lastBadVariable = view;
        ConsoleLog::Warning("{0}={1} is not a whole number of MiB; ignored", StorageSpace::kOverrideVariable,
                            std::string(view));
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> StorageSpace::FreeBytesFromSystem(const std::string& path)
{
    std::error_code ec;
    std::filesystem::path probe = std::filesystem::absolute(path.empty() ? "." : path, ec);
    if (ec) {
        return std::nullopt;
    }
    probe = probe.lexically_normal();
    // statvfs needs an existing path, so missing tail parts are dropped: with only /data present,
    // /data/game/cache is measured at /data. The root has no relative part, which ends the loop.
    while (!std::filesystem::exists(probe, ec) && probe.has_relative_path()) {
        probe = probe.parent_path();
    }
    struct statvfs info {};
    if (statvfs(probe.c_str(), &info) != 0) {
        return std::nullopt;
    }
    // f_bavail, not f_bfree: the blocks kept for the super-user are not ours to use.
    return static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
}

std::optional<std::int64_t> StorageSpace::FreeBytes(const std::string& path)
{
    constexpr std::int64_t kMiB = 1024 * 1024;
    // The largest count that still fits int64 once turned into bytes, 8796093022207; one MiB more
    // would overflow the products below.
    constexpr std::int64_t kMaxMiB = std::numeric_limits<std::int64_t>::max() / kMiB;
    if (std::optional<std::int64_t> fixed = OverrideMiB()) {
        return std::min(*fixed, kMaxMiB) * kMiB;
    }
    if (std::optional<std::int64_t> fixed = FromVariable()) {
        return std::min(*fixed, kMaxMiB) * kMiB;
    }
    const std::optional<std::uint64_t> bytes = FreeBytesFromSystem(path);
    if (!bytes) {
        ConsoleLog::Error("free space of the storage holding {0} is unknown: {1}", path, std::strerror(errno));
        return std::nullopt;
    }
    return static_cast<std::int64_t>(std::min<std::uint64_t>(*bytes, std::numeric_limits<std::int64_t>::max()));
}

std::optional<std::int64_t> StorageSpace::FreeMiB(const std::string& path)
{
    const std::optional<std::int64_t> bytes = FreeBytes(path);
    if (!bytes) {
        return std::nullopt;
    }
    return *bytes / (1024 * 1024);
}

void StorageSpace::SetOverrideMiB(std::optional<std::int64_t> freeMiB)
{
    std::lock_guard lock(g_mutex);
    g_override = freeMiB;
}

std::optional<std::int64_t> StorageSpace::OverrideMiB()
{
    std::lock_guard lock(g_mutex);
    return g_override;
}

}  // namespace Engine
