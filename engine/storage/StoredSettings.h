#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace Engine {

// Stored player settings: integers, floats and texts by key, kept in one file outside the
// persistent data directory, so wiping that directory loses no setting.
//
//   Engine::StoredSettings& settings = Engine::StoredSettings::Instance();
//   settings.SetInt("ConfirmDownload", 2);
//   settings.Save();
//
// The file is read on first use. Save() writes a temporary file in the same folder, flushes it to
// the disk and renames it over the old one, so a crash leaves either the old or the new file.
// A file that cannot be read as settings is logged and read as empty; it stays on disk untouched
// until the next Save(), which first keeps a copy of it beside the new one (".corrupt").
//
// A key holds one value of one kind; setting another kind replaces it. Reading a key as a kind it
// does not hold answers the fallback, as for a missing key. An empty key is a misuse: logged and
// ignored.
class StoredSettings {
public:
    explicit StoredSettings(std::string filePath);
    StoredSettings(const StoredSettings&) = delete;
    StoredSettings& operator=(const StoredSettings&) = delete;

    // The process-wide settings the launcher and the game share. Its file is DefaultPath() of the
    // current package's application identifier until the player sets another with SetFilePath.
    static StoredSettings& Instance();
    // $XDG_CONFIG_HOME (or ~/.config) + "/pelago/<applicationId>/settings.json".
    static std::string DefaultPath(std::string_view applicationId);

    std::string FilePath() const;
    // Switches to another file, read on next use. Changes not saved yet are dropped (and logged).
    void SetFilePath(std::string filePath);

    bool HasKey(std::string_view key);
    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0);
    float GetFloat(std::string_view key, float fallback = 0.0f);
    std::string GetString(std::string_view key, std::string_view fallback = {});
    void SetInt(std::string_view key, std::int32_t value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void DeleteKey(std::string_view key);
    void DeleteAll();
    std::vector<std::string> Keys();

    // Writes all settings; false (logged) when the file cannot be written, the settings in memory
    // stay as they are.
    bool Save();
    // True when there are changes that Save() has not written yet.
    bool HasUnsavedChanges();

private:
    using Stored = std::variant<std::int32_t, float, std::string>;

    void EnsureLoaded();
    void Load();
    template <typename T>
    T Get(std::string_view key, T fallback);
    void Set(std::string_view key, Stored value);

    mutable std::mutex m_mutex;
    std::string m_filePath;
    std::map<std::string, Stored, std::less<>> m_values;
    bool m_loaded = false;
    bool m_dirty = false;
    bool m_fileCorrupt = false;
};

}  // namespace Engine
