/*
 * Checks a key-value store that keeps typed settings in memory and writes them to a JSON file only
 * on Save. Most tests change one object and then open a second one on the same path, because only
 * the second shows what reached the disk. Others put damaged or blocking files in the way, or
 * change environment variables to see where the default file goes. The fixture gives each test its
 * own temporary folder, so no file is shared between them.
 */
#include "engine/storage/StoredSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <stdlib.h>

#include "tests/support/TestEnvironment.h"

using Engine::StoredSettings;

namespace {

// Reads in binary so that the bytes compare exactly; a file that can't be opened gives an empty
// string. The extra parentheses keep the line from being parsed as a function declaration.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The config folder is not created here, so a successful Save also proves that missing folders are
// made. m_dir has to stay declared before m_path, whose initial value uses it.
class StoredSettingsTest : public ::testing::Test {
protected:
    TestSupport::TemporaryDirectory m_dir{"settings"};
    std::string m_path = (m_dir.Path() / "config" / "settings.json").string();
};

}  // namespace

TEST_F(StoredSettingsTest, ValuesSurviveASaveAndAFreshLoad)
{
    {
        // The block destroys this object before the file is loaded again, so the values below can
        // only come from disk.
        StoredSettings settings(m_path);
        EXPECT_FALSE(settings.HasKey("ConfirmDownload"));
        settings.SetInt("ConfirmDownload", 2);
        settings.SetInt("min", std::numeric_limits<std::int32_t>::min());
        settings.SetFloat("volume", 0.1f);
        // JSON has no number for NaN or infinity, so these two check that the store has its own
        // way to keep them.
        settings.SetFloat("nan", std::numeric_limits<float>::quiet_NaN());
        settings.SetFloat("inf", -std::numeric_limits<float>::infinity());
        settings.SetString("name", "蜥蜴 \"quoted\"\n");
        settings.SetString("empty", "");
        EXPECT_TRUE(settings.HasUnsavedChanges());
        ASSERT_TRUE(settings.Save());
        EXPECT_FALSE(settings.HasUnsavedChanges());
    }
    StoredSettings settings(m_path);
    EXPECT_EQ(settings.GetInt("ConfirmDownload"), 2);
    EXPECT_EQ(settings.GetInt("min"), std::numeric_limits<std::int32_t>::min());
    // Compared exactly on purpose: the decimal text in the file must lead back to the same float.
    EXPECT_EQ(settings.GetFloat("volume"), 0.1f);
    // NaN is not equal even to itself, so it has to be tested with isnan.
    EXPECT_TRUE(std::isnan(settings.GetFloat("nan")));
    EXPECT_EQ(settings.GetFloat("inf"), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(settings.GetString("name"), "蜥蜴 \"quoted\"\n");
    EXPECT_TRUE(settings.HasKey("empty"));
    // A stored empty text is a value, so the fallback must not replace it.
    EXPECT_EQ(settings.GetString("empty", "fallback"), "");
    EXPECT_EQ(settings.Keys().size(), 7u);
}

TEST_F(StoredSettingsTest, KindsFallbacksAndDeletion)
{
    StoredSettings settings(m_path);
    settings.SetInt("k", 5);
    EXPECT_EQ(settings.GetFloat("k", 1.5f), 1.5f);  // an integer is not read as a float
    EXPECT_EQ(settings.GetString("k", "x"), "x");
    // A key holds one value of one kind. Once the text is set, the integer 5 is gone and GetInt
    // returns its fallback of -1.
    settings.SetString("k", "now text");  // another kind replaces the value
    EXPECT_EQ(settings.GetInt("k", -1), -1);
    EXPECT_EQ(settings.GetString("k"), "now text");
    EXPECT_EQ(settings.GetInt("missing", 9), 9);

    settings.SetInt("", 1);  // misuse: logged, ignored
    EXPECT_FALSE(settings.HasKey(""));

    settings.SetInt("other", 1);
    settings.DeleteKey("k");
    settings.DeleteKey("never there");
    EXPECT_FALSE(settings.HasKey("k"));
    EXPECT_TRUE(settings.HasKey("other"));
    ASSERT_TRUE(settings.Save());
    // Clears only the memory; "other" is still in the file from the Save above. That is why the
    // object counts as changed, and why a second Save is needed before a fresh load finds nothing.
    settings.DeleteAll();
    EXPECT_TRUE(settings.Keys().empty());
    EXPECT_TRUE(settings.HasUnsavedChanges());
    ASSERT_TRUE(settings.Save());
    EXPECT_TRUE(StoredSettings(m_path).Keys().empty());
}

TEST_F(StoredSettingsTest, NothingIsWrittenUntilSave)
{
    StoredSettings settings(m_path);
    settings.SetInt("a", 1);
    EXPECT_FALSE(std::filesystem::exists(m_path));
    // A second object on the same path sees only the file, so the unsaved key must not show up in
    // it.
    EXPECT_FALSE(StoredSettings(m_path).HasKey("a"));
    ASSERT_TRUE(settings.Save());
    EXPECT_TRUE(StoredSettings(m_path).HasKey("a"));
}

TEST_F(StoredSettingsTest, SaveReplacesTheFileWholeAndLeavesNoTemporaryFiles)
{
    StoredSettings settings(m_path);
    // The long value comes first and a single letter second, so that remains of the longer file
    // would show if it were overwritten in place.
    settings.SetString("big", std::string(100000, 'a'));
    ASSERT_TRUE(settings.Save());
    settings.SetString("big", "b");
    ASSERT_TRUE(settings.Save());

    const std::filesystem::path folder = std::filesystem::path(m_path).parent_path();
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().filename().string());
    }
    // Comparing the whole folder listing catches a leftover temporary file whatever its name is.
    EXPECT_EQ(files, std::vector<std::string>{"settings.json"});
    EXPECT_EQ(StoredSettings(m_path).GetString("big"), "b");
    // Settings may hold tokens: the file is private to its user.
    EXPECT_EQ(std::filesystem::status(m_path).permissions() & std::filesystem::perms::others_read,
              std::filesystem::perms::none);
}

TEST_F(StoredSettingsTest, AFailedSaveKeepsTheValuesInMemoryAndLeavesNoTemporaryFile)
{
    // Failures that bind every user, the super-user too: a file where the folder should be, and a
    // folder where the settings file should be.
    const std::filesystem::path blockedFolder = m_dir.Path() / "blocked";
    std::ofstream(blockedFolder) << "a file, not a folder";
    const std::filesystem::path occupied = m_dir.Path() / "occupied";
    // The folder inside keeps settings.json from being empty, so it can't simply be removed to
    // make room for the file.
    std::filesystem::create_directories(occupied / "settings.json" / "inside");

    for (const std::filesystem::path& path : {blockedFolder / "settings.json", occupied / "settings.json"}) {
        StoredSettings settings(path.string());
        settings.SetInt("a", 2);
        EXPECT_FALSE(settings.Save()) << path;
        EXPECT_EQ(settings.GetInt("a"), 2);
        // The change must still count as unsaved after the failure, so that a later Save has
        // something to write.
        EXPECT_TRUE(settings.HasUnsavedChanges());
    }
    std::vector<std::string> files;
    // Only this folder is listed, since the other path is a plain file and has no entries.
    for (const auto& entry : std::filesystem::directory_iterator(occupied)) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"settings.json"});
    EXPECT_TRUE(std::filesystem::is_directory(occupied / "settings.json" / "inside"));
}

TEST_F(StoredSettingsTest, DamagedFilesReadAsEmptyAndAreKeptUntilTheNextSave)
{
    struct Case {
        const char* name;
        std::string content;
        std::size_t keys;  // values that are still readable
    };
    // In the last row two values are readable, "ok" and "h". For integers, 1.5 has a fraction,
    // 4294967296 and 18446744073709551615 are too large for 32 bits, and -2147483649 is one below
    // the minimum. For floats, "x" is text and 1e300 is too large, while 3.4e38 just fits under
    // the limit of about 3.403e38.
    const Case cases[] = {
        {"not json", "{\"int\": {\"a\": 1", 0},
        {"array", "[1,2,3]", 0},
        {"binary", std::string("\x00\xFF\xFE garbage", 11), 0},
        {"empty file", "", 0},
        {"wrong kinds",
         R"({"int": {"a": 1.5, "b": 4294967296, "c": 18446744073709551615, "d": -2147483649, "ok": 3},
             "float": {"f": "x", "g": 1e300, "h": 3.4e38}, "string": [1]})",
         2},
    };
    for (const Case& c : cases) {
        std::filesystem::create_directories(std::filesystem::path(m_path).parent_path());
        // Truncates what the previous case saved, and closes the file at the end of the statement,
        // before the settings read it.
        std::ofstream(m_path, std::ios::binary | std::ios::trunc) << c.content;
        StoredSettings settings(m_path);
        EXPECT_EQ(settings.Keys().size(), c.keys) << c.name;
        // No case holds a usable "a": it is cut off, absent or not a whole number, so the fallback
        // of 7 is expected each time.
        EXPECT_EQ(settings.GetInt("a", 7), 7) << c.name;
        settings.SetInt("fresh", 1);
        EXPECT_EQ(ReadFile(m_path), c.content) << c.name << ": the file must stay until Save";

        ASSERT_TRUE(settings.Save()) << c.name;
        EXPECT_EQ(StoredSettings(m_path).GetInt("fresh"), 1) << c.name;
        // When nothing could be read, Save must keep the old bytes beside the new file. The case
        // with two readable values makes no demand about such a copy.
        if (c.keys == 0) {
            EXPECT_EQ(ReadFile(m_path + ".corrupt"), c.content) << c.name;
        }
        // Removed after each case so that an old copy can't satisfy the next check; removing a
        // file that isn't there is no error.
        std::filesystem::remove(m_path + ".corrupt");
    }
}

TEST_F(StoredSettingsTest, SettingsSurviveWipingThePersistentDirectory)
{
    TestSupport::TemporaryDirectory home("settings-home");
    // Must be set before DefaultPath is called, which builds its result from this variable.
    setenv("XDG_CONFIG_HOME", (home.Path() / "config").c_str(), 1);
    const std::filesystem::path persistent = home.Path() / "data" / "com.example.game";
    std::filesystem::create_directories(persistent);
    std::ofstream(persistent / "AppConfig.txt") << "x";

    const std::string path = StoredSettings::DefaultPath("com.example.game");
    EXPECT_EQ(path, (home.Path() / "config" / "pelago" / "com.example.game" / "settings.json").string());
    {
        StoredSettings settings(path);
        settings.SetInt("ConfirmDownload", 1);
        ASSERT_TRUE(settings.Save());
    }
    // Deletes the game's data folder. The settings survive because their default path lies under
    // the configuration home, outside that folder.
    std::filesystem::remove_all(persistent);
    EXPECT_EQ(StoredSettings(path).GetInt("ConfirmDownload"), 1);
    unsetenv("XDG_CONFIG_HOME");
}

TEST_F(StoredSettingsTest, DefaultPathFollowsTheConfigurationHome)
{
    const char* oldHome = getenv("HOME");
    // Copied to a string because the setenv below may invalidate the pointer that getenv returned.
    const std::string savedHome = oldHome != nullptr ? oldHome : "";
    setenv("HOME", "/home/tester", 1);

    struct Case {
        const char* configHome;  // null: unset
        const char* id;
        const char* expected;
    };
    // An absolute XDG_CONFIG_HOME wins; if it is unset or relative, .config under HOME is used. An
    // identifier that is empty or holds a path, such as "../../etc", is replaced by "default", so
    // it can't lead out of the pelago folder.
    const Case cases[] = {
        {"/cfg", "com.example.game", "/cfg/pelago/com.example.game/settings.json"},
        {nullptr, "com.example.game", "/home/tester/.config/pelago/com.example.game/settings.json"},
        {"relative/cfg", "g", "/home/tester/.config/pelago/g/settings.json"},  // relative homes are ignored
        {"/cfg", "../../etc", "/cfg/pelago/default/settings.json"},
        {"/cfg", "", "/cfg/pelago/default/settings.json"},
    };
    for (const Case& c : cases) {
        if (c.configHome != nullptr) {
            setenv("XDG_CONFIG_HOME", c.configHome, 1);
        } else {
            unsetenv("XDG_CONFIG_HOME");
        }
        EXPECT_EQ(StoredSettings::DefaultPath(c.id), c.expected) << c.id;
    }
    unsetenv("XDG_CONFIG_HOME");
    if (oldHome != nullptr) {
        setenv("HOME", savedHome.c_str(), 1);
    }
}

TEST_F(StoredSettingsTest, SwitchingFilesReadsTheNewOne)
{
    const std::string other = (m_dir.Path() / "other.json").string();
    {
        StoredSettings writer(other);
        writer.SetString("who", "other");
        ASSERT_TRUE(writer.Save());
    }
    StoredSettings settings(m_path);
    settings.SetString("who", "first, unsaved");
    // Switching drops what was in memory: the unsaved text gives way to the value from the other
    // file, and the object counts as unchanged.
    settings.SetFilePath(other);
    EXPECT_EQ(settings.FilePath(), other);
    EXPECT_EQ(settings.GetString("who"), "other");
    EXPECT_FALSE(settings.HasUnsavedChanges());
}
