/*
 * Keeps typed settings in a sorted map in memory and mirrors them to one JSON file with a section
 * per kind. The first access that needs the values loads the file; changes then touch memory and
 * raise a dirty flag until a save writes the whole map back. Public calls take the mutex before
 * touching shared state, and the loading helpers rely on it being held. A damaged file gives an
 * empty map plus a flag, which makes the next save copy the old file aside first.
 */
#include "engine/storage/StoredSettings.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include "cslib/utility/AtomicFile.h"
#include "cslib/utility/JsonNesting.h"
#include "engine/core/ConsoleLog.h"
#include "engine/storage/ApplicationPackage.h"

namespace Engine {

using Json = nlohmann::json;

namespace {

// Settings are a handful of values; anything far larger is not a settings file.
constexpr std::uintmax_t kMaxFileSize = 16 * 1024 * 1024;

// JSON has no numbers for these, so they are stored as texts in the float section.
Json FloatToJson(float value)
{
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value > 0 ? "Infinity" : "-Infinity";
    }
    // The float widens to a double without loss, so 0.1f is written as 0.10000000149011612 and
    // reads back as the same float.
    return value;
}

std::optional<float> FloatFromJson(const Json& value)
{
    if (value.is_number()) {
        // A double beyond the float range has no float value (converting it is undefined).
        const double number = value.get<double>();
        if (std::fabs(number) > static_cast<double>(std::numeric_limits<float>::max())) {
            return std::nullopt;
        }
        return static_cast<float>(number);
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        if (text == "NaN") {
            return std::numeric_limits<float>::quiet_NaN();
        }
        if (text == "Infinity") {
            return std::numeric_limits<float>::infinity();
        }
        if (text == "-Infinity") {
            return -std::numeric_limits<float>::infinity();
        }
    }
    return std::nullopt;
}

// The parser stores non-negative integers as unsigned, so they are compared as such first. Read as
// int64, 18446744073709551615 would turn into -1 and seem to fit. A number with a fraction part,
// even 2.0, is not an integer here.
bool IsInt32(const Json& value)
{
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());
    }
    return value.is_number_integer() && value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
           value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max();
}

// Tries HOME, then the user database, then the temporary folder. The first two count only as
// absolute paths, so the settings do not move with the working directory.
std::string HomeFolder()
{
    if (const char* home = getenv("HOME"); home != nullptr && home[0] == '/') {
        return home;
    }
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when there is no fixed limit, hence the fallback size. pw_dir points into
    // this buffer, so it must outlive the copy made by the return below.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_dir != nullptr && result->pw_dir[0] == '/') {
        return result->pw_dir;
    }
    return std::filesystem::temp_directory_path().string();
}

}  // namespace

StoredSettings::StoredSettings(std::string filePath) : m_filePath(std::move(filePath)) {}

StoredSettings& StoredSettings::Instance()
{
    // Never destroyed: late writers at exit must not find it gone.
    static StoredSettings* shared = [] {
        // Runs once, on the first call: a package that becomes current later does not change the
        // path. Without an open package the id is empty and the "default" folder is used.
        const std::shared_ptr<const ApplicationPackage> package = ApplicationPackage::Current();
        return new StoredSettings(DefaultPath(package && package->IsOpen() ? package->ApplicationId() : ""));
    }();
    return *shared;
}

std::string StoredSettings::DefaultPath(std::string_view applicationId)
{
    std::string id(applicationId);
    if (!ApplicationPackage::IsValidApplicationId(id)) {
        if (!id.empty()) {
            ConsoleLog::Warning("stored settings: application id {0} cannot name a folder, using \"default\"", id);
        }
        id = "default";
    }
    std::filesystem::path base;
    // The XDG rules ignore a relative configuration home.
    if (const char* config = getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
        base = config;
    } else {
        base = std::filesystem::path(HomeFolder()) / ".config";
    }
    return (base / "pelago" / id / "settings.json").string();
}

std::string StoredSettings::FilePath() const
{
    std::lock_guard lock(m_mutex);
    return m_filePath;
}

void StoredSettings::SetFilePath(std::string filePath)
{
    std::lock_guard lock(m_mutex);
    // Setting the same path again must not drop unsaved changes or force a second load.
    if (filePath == m_filePath) {
        return;
    }
    if (m_dirty) {
        ConsoleLog::Warning("stored settings: unsaved changes for {0} dropped on switching to {1}", m_filePath,
                            filePath);
    }
    m_filePath = std::move(filePath);
    m_values.clear();
    m_loaded = false;
    m_dirty = false;
    m_fileCorrupt = false;
}

// Call with m_mutex held. The flag is set before loading, so a missing or damaged file is tried
// and logged once, not on each access; SetFilePath clears it to allow a new load.
void StoredSettings::EnsureLoaded()
{
    if (!m_loaded) {
        m_loaded = true;
        Load();
    }
}

void StoredSettings::Load()
{
    m_values.clear();
    m_fileCorrupt = false;
    std::error_code ec;
    if (!std::filesystem::exists(m_filePath, ec)) {
        return;  // a first run: no settings yet
    }
    // The size is checked before reading, so a huge file is not pulled into memory. A folder at
    // this path also ends up here, because file_size reports an error for it.
    const std::uintmax_t size = std::filesystem::file_size(m_filePath, ec);
    if (ec || size > kMaxFileSize) {
        m_fileCorrupt = true;
        ConsoleLog::Error("stored settings: {0} is not a settings file ({1}); starting empty", m_filePath,
                          ec ? ec.message() : std::to_string(size) + " bytes");
        return;
    }
    std::ifstream in(m_filePath, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that failed to open leaves the stream failed but not at its end, so it counts as
    // unreadable rather than as empty text.
    if (!in.good() && !in.eof()) {
        m_fileCorrupt = true;
        ConsoleLog::Error("stored settings: {0} cannot be read; starting empty", m_filePath);
        return;
    }
    // Nesting is checked before the parser runs. Text that fails the check becomes a discarded
    // value, just as a syntax error does with exceptions turned off, so one test below handles
    // both.
    const Json document =
        CSLib::Utility::JsonNesting::Within(text) ? Json::parse(text, nullptr, false) : Json(Json::value_t::discarded);
    if (document.is_discarded() || !document.is_object()) {
        m_fileCorrupt = true;
        ConsoleLog::Error("stored settings: {0} is damaged; starting empty, the file is kept until the next save",
                          m_filePath);
        return;
    }

    int skipped = 0;
    // The first letter of the section name picks the expected kind. A key present in two sections
    // keeps the later one, as insert_or_assign replaces: "string" wins over "float", and "float"
    // over "int". A section that is not an object counts as one skipped value.
    for (const char* section : {"int", "float", "string"}) {
        const auto found = document.find(section);
        if (found == document.end()) {
            continue;
        }
        if (!found->is_object()) {
            ++skipped;
            continue;
        }
        for (const auto& [key, value] : found->items()) {
            if (key.empty()) {
                ++skipped;
            } else if (section[0] == 'i' && IsInt32(value)) {
                m_values.insert_or_assign(key, Stored(value.get<std::int32_t>()));
            } else if (section[0] == 'f' && FloatFromJson(value)) {
                m_values.insert_or_assign(key, Stored(*FloatFromJson(value)));
            } else if (section[0] == 's' && value.is_string()) {
                m_values.insert_or_assign(key, Stored(value.get<std::string>()));
            } else {
                ++skipped;
            }
        }
    }
    if (skipped > 0) {
        ConsoleLog::Warning("stored settings: {0} values of {1} could not be read and were skipped", skipped,
                            m_filePath);
    }
}

template <typename T>
T StoredSettings::Get(std::string_view key, T fallback)
{
    std::lock_guard lock(m_mutex);
    EnsureLoaded();
    const auto found = m_values.find(key);
    if (found == m_values.end()) {
        return fallback;
    }
    // Kinds are not converted: a key holding the integer 2 gives GetFloat its fallback, not 2.0.
    const T* value = std::get_if<T>(&found->second);
    return value != nullptr ? *value : fallback;
}

void StoredSettings::Set(std::string_view key, Stored value)
{
    if (key.empty()) {
        ConsoleLog::Warning("stored settings: a setting needs a non-empty key; the value was not stored");
        return;
    }
    std::lock_guard lock(m_mutex);
    // Loading must come before the change, because Load clears the map and would discard a value
    // put there earlier.
    EnsureLoaded();
    m_values.insert_or_assign(std::string(key), std::move(value));
    m_dirty = true;
}

bool StoredSettings::HasKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    EnsureLoaded();
    return m_values.contains(key);
}

std::int32_t StoredSettings::GetInt(std::string_view key, std::int32_t fallback)
{
    return Get(key, fallback);
}
float StoredSettings::GetFloat(std::string_view key, float fallback)
{
    return Get(key, fallback);
}
std::string StoredSettings::GetString(std::string_view key, std::string_view fallback)
{
    // The fallback becomes a std::string so that T matches the variant's text kind; std::get_if
    // would not compile for a string_view.
    return Get(key, std::string(fallback));
}

void StoredSettings::SetInt(std::string_view key, std::int32_t value)
{
    Set(key, value);
}
void StoredSettings::SetFloat(std::string_view key, float value)
{
    Set(key, value);
}
void StoredSettings::SetString(std::string_view key, std::string_view value)
{
    Set(key, std::string(value));
}

void StoredSettings::DeleteKey(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    // Without loading first, the key would come back from the file at the next access.
    EnsureLoaded();
    const auto found = m_values.find(key);
    if (found != m_values.end()) {
        m_values.erase(found);
        m_dirty = true;
    }
}

void StoredSettings::DeleteAll()
{
    std::lock_guard lock(m_mutex);
    EnsureLoaded();
    // Clearing an empty map is no change, but changes made earlier still wait for a save and must
    // keep the flag.
    m_dirty = m_dirty || !m_values.empty();
    m_values.clear();
}

std::vector<std::string> StoredSettings::Keys()
{
    std::lock_guard lock(m_mutex);
    EnsureLoaded();
    std::vector<std::string> keys;
    keys.reserve(m_values.size());
    for (const auto& entry : m_values) {
        keys.push_back(entry.first);
    }
    return keys;
}

bool StoredSettings::HasUnsavedChanges()
{
    std::lock_guard lock(m_mutex);
    return m_dirty;
}

bool StoredSettings::Save()
{
    std::lock_guard lock(m_mutex);
    // Saving before the first read would otherwise replace the stored settings with an empty
    // document.
    EnsureLoaded();

    Json document = {{"int", Json::object()}, {"float", Json::object()}, {"string", Json::object()}};
    for (const auto& [key, value] : m_values) {
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            document["int"][key] = *i;
        } else if (const auto* f = std::get_if<float>(&value)) {
            document["float"][key] = FloatToJson(*f);
        } else {
            document["string"][key] = std::get<std::string>(value);
        }
    }
    // Texts that are not valid UTF-8 are written with replacement characters instead of failing.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";

    const std::filesystem::path target(m_filePath);
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        ConsoleLog::Error("stored settings: cannot create {0}: {1}", folder.string(), ec.message());
        return false;
    }
    if (m_fileCorrupt) {
        // The damaged file may still hold something a person wants back.
        std::filesystem::copy_file(target, target.string() + ".corrupt",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    }

    // Private to its user: settings may hold tokens.
    std::string whyNot;
    if (!CSLib::Utility::AtomicFile::Replace(m_filePath, text, whyNot, 0600)) {
        ConsoleLog::Error("stored settings: cannot save {0}: {1}", m_filePath, whyNot);
        return false;
    }
    // Cleared only after the replacement succeeded: a failed save still reports unsaved changes,
    // and the next attempt copies a damaged file aside again.
    m_dirty = false;
    m_fileCorrupt = false;
    return true;
}

}  // namespace Engine
