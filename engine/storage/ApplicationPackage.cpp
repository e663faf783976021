/*
 * Opens a zip archive from disk or memory, checks its app.json and keeps the identity and build
 * settings as plain text for later lookups. Both ways of opening end in ReadDescriptor, and a
 * refusal on the way goes through Fail, which drops the values read so far and closes the archive.
 * The parsed values are stored only after the last check has passed, so an open package has a
 * complete descriptor. The process-wide current package is kept apart from this, in a static
 * pointer guarded by a mutex.
 */
#include "engine/storage/ApplicationPackage.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#include <nlohmann/json.hpp>

#include "cslib/utility/JsonNesting.h"

namespace Engine {

namespace {

using Json = nlohmann::json;

// The descriptor is a few hundred bytes; a larger limit still refuses a hostile one cheaply.
constexpr std::uint64_t kMaxDescriptorSize = 1024 * 1024;

// A string is returned without its quotes, which dump() would add: "abc" reads as abc, while 5,
// true and [1,2] read as the JSON text 5, true and [1,2].
std::string AsText(const Json& value)
{
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// A static inside a function is built on first use, so other static objects may call this during
// start-up whatever the initialization order.
std::mutex& CurrentMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The reference carries no lock of its own: hold CurrentMutex() for as long as it is used.
std::shared_ptr<const ApplicationPackage>& CurrentPackage()
{
    static std::shared_ptr<const ApplicationPackage> package;
    return package;
}

}  // namespace

ApplicationPackage::ApplicationPackage() = default;
ApplicationPackage::~ApplicationPackage() = default;

bool ApplicationPackage::Open(const std::string& path)
{
    m_open = false;
    std::error_code ec;
    const std::filesystem::path absolute = path.empty() ? std::filesystem::path() : std::filesystem::absolute(path, ec);
    m_path = absolute.lexically_normal().string();
    // m_path is empty when the caller's path was empty or absolute() reported an error; the
    // archive then gets the path as it was given.
    if (!m_archive.OpenFile(m_path.empty() ? path : m_path)) {
        return Fail("application package " + path + " cannot be opened: " + m_archive.ErrorText());
    }
    return ReadDescriptor(path);
}

bool ApplicationPackage::OpenMemory(std::vector<std::uint8_t> bytes)
{
    m_open = false;
    m_path.clear();
    if (!m_archive.OpenMemory(std::move(bytes))) {
        return Fail("application package cannot be opened: " + m_archive.ErrorText());
    }
    return ReadDescriptor("(in memory)");
}

// The callers build the text, often from m_archive.ErrorText(), before this runs, so the reason is
// already copied when the archive is closed. The constant false lets a caller report and leave in
// one statement. m_path keeps its value.
bool ApplicationPackage::Fail(std::string text)
{
    m_error = std::move(text);
    m_open = false;
    m_descriptorText.clear();
    m_applicationId.clear();
    m_versionText.clear();
    m_startScene.clear();
    m_buildSettings.clear();
    m_archive.Close();
    return false;
}

bool ApplicationPackage::ReadDescriptor(const std::string& where)
{
    const std::string prefix = "application package " + where + ": ";
    if (!m_archive.Exists(kDescriptorName)) {
        return Fail(prefix + "app.json is missing");
    }
    // The size is checked before the entry is read, so an oversized one is refused without
    // unpacking it. Exactly 1048576 bytes still passes. An unknown size counts as 0 and goes on to
    // ReadText, whose failure is reported below.
    if (m_archive.EntrySize(kDescriptorName).value_or(0) > kMaxDescriptorSize) {
        return Fail(prefix + "app.json is larger than " + std::to_string(kMaxDescriptorSize) + " bytes");
    }
    std::optional<std::string> text = m_archive.ReadText(kDescriptorName);
    if (!text) {
        return Fail(prefix + "app.json cannot be read: " + m_archive.ErrorText());
    }
    // The depth check comes before the first parse. DescriptorValue parses the same stored text
    // again without checking, and dump() in AsText recurses into nested values, so both depend on
    // this limit.
    if (!CSLib::Utility::JsonNesting::Within(*text)) {
        return Fail(prefix + "app.json is not valid JSON: " + CSLib::Utility::JsonNesting::TooDeepText());
    }
    // With exceptions turned off, malformed text yields a discarded value instead of a throw,
    // which the next test turns into a refusal.
    const Json document = Json::parse(*text, nullptr, false);
    if (document.is_discarded()) {
        return Fail(prefix + "app.json is not valid JSON");
    }
    if (!document.is_object()) {
        return Fail(prefix + "app.json is not a JSON object");
    }

    const auto id = document.find("applicationId");
    if (id == document.end() || !id->is_string()) {
        return Fail(prefix + "app.json has no text \"applicationId\"");
    }
    if (!IsValidApplicationId(id->get_ref<const std::string&>())) {
        return Fail(prefix + "app.json \"applicationId\" must be letters, digits, '.', '_' or '-': " + id->dump());
    }
    const auto version = document.find("version");
    if (version == document.end() || !version->is_string() || version->get_ref<const std::string&>().empty()) {
        return Fail(prefix + "app.json has no text \"version\"");
    }
    // Absent is accepted, but a key that is present must hold a string: "startScene": null is
    // refused too.
    const auto scene = document.find("startScene");
    if (scene != document.end() && !scene->is_string()) {
        return Fail(prefix + "app.json \"startScene\" must be a text");
    }
    if (scene != document.end() && !m_archive.Exists(scene->get_ref<const std::string&>())) {
        return Fail(prefix + "the start scene " + scene->dump() + " is not in the package");
    }
    const auto settings = document.find("buildSettings");
    if (settings != document.end() && !settings->is_object()) {
        return Fail(prefix + "app.json \"buildSettings\" must be an object");
    }

    // No check follows from here on, so the members change together. The map has to be cleared
    // first because emplace keeps an existing key, and a second opening would otherwise retain old
    // values.
    m_buildSettings.clear();
    if (settings != document.end()) {
        for (const auto& [key, value] : settings->items()) {
            m_buildSettings.emplace(key, AsText(value));
        }
    }
    // The parsed document owns copies of its strings, so id, version and scene stay valid after
    // the text is moved away.
    m_descriptorText = std::move(*text);
    m_applicationId = id->get<std::string>();
    m_versionText = version->get<std::string>();
    m_startScene = scene != document.end() ? scene->get<std::string>() : std::string();
    m_error.clear();
    m_open = true;
    return true;
}

std::optional<std::string> ApplicationPackage::BuildSetting(std::string_view key) const
{
    const auto found = m_buildSettings.find(key);
    if (found == m_buildSettings.end()) {
        return std::nullopt;
    }
    return found->second;
}

// The fallback stands in only for a missing key. A setting stored as "" returns an empty text, and
// one stored as null returns the text null.
std::string ApplicationPackage::BuildSettingOr(std::string_view key, std::string_view fallback) const
{
    std::optional<std::string> value = BuildSetting(key);
    return value ? *value : std::string(fallback);
}

std::vector<std::string> ApplicationPackage::BuildSettingKeys() const
{
    std::vector<std::string> keys;
    keys.reserve(m_buildSettings.size());
    for (const auto& entry : m_buildSettings) {
        keys.push_back(entry.first);
    }
    return keys;
}

// The pointer walks the whole descriptor, not just the build settings: "/version" gives the
// version, and an empty pointer gives the entire document as JSON text.
std::optional<std::string> ApplicationPackage::DescriptorValue(std::string_view jsonPointer) const
{
    if (!m_open) {
        return std::nullopt;
    }
    // Parsed per call: the structured reads are rare (start-up), and nothing of the parser's types
    // has to be kept in the object. The text passed the depth rule when the package was opened.
    const Json document = Json::parse(m_descriptorText, nullptr, false);
    try {
        // The constructor throws for a malformed pointer, such as a non-empty one without a
        // leading "/", so it has to stay inside the try block.
        const Json::json_pointer pointer{std::string(jsonPointer)};
        if (!document.contains(pointer)) {
            return std::nullopt;
        }
        return AsText(document.at(pointer));
    } catch (const Json::exception&) {
        return std::nullopt;  // a malformed pointer names nothing
    }
}

std::string ApplicationPackage::ContentRootUrl() const
{
    if (m_path.empty()) {
        return {};  // a package in memory has no address
    }
    return "jar:file://" + m_path + "!/" + std::string(kContentFolder);
}

// The pointer is copied under the lock, so the caller's package stays alive even if SetCurrent
// replaces it a moment later.
std::shared_ptr<const ApplicationPackage> ApplicationPackage::Current()
{
    std::lock_guard lock(CurrentMutex());
    return CurrentPackage();
}

void ApplicationPackage::SetCurrent(std::shared_ptr<const ApplicationPackage> package)
{
    std::lock_guard lock(CurrentMutex());
    CurrentPackage() = std::move(package);
}

bool ApplicationPackage::IsValidApplicationId(std::string_view id)
{
    // "." and ".." consist of permitted characters and would pass the loop below, yet as folder
    // names they mean the current and the parent folder. A length of 128 is accepted, 129 is not.
    if (id.empty() || id.size() > 128 || id == "." || id == "..") {
        return false;
    }
    for (const char c : id) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

}  // namespace Engine
