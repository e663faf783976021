/*
 * Turns a JSON settings text into a HostSettings value. Parse starts from the built-in defaults
 * and hands each section that is present to its own reader, which overwrites just the members it
 * finds. A reader rejects bad content by throwing, and Parse turns that into an error text and no
 * result. Load and FromEnvironment put a file and the environment variable in front of Parse, and
 * answer with the complete defaults where Parse would give nothing.
 */
#include "engine/host/HostSettings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "cslib/utility/JsonNesting.h"
#include "engine/core/ConsoleLog.h"

namespace Engine {

namespace {

using Json = nlohmann::json;

// Without a className the default already in target stays. A value that is not a string makes get
// throw, so it is rejected like an empty name.
void ReadClassName(const Json& section, std::string& target)
{
    if (section.contains("className")) {
        const std::string name = section.at("className").get<std::string>();
        if (name.empty()) {
            throw std::runtime_error("a className is empty");
        }
        target = name;
    }
}

void ReadActivity(const Json& section, HostSettings& settings)
{
    ReadClassName(section, settings.activityClass);
    if (!section.contains("privacyAccepted")) {
        return;
    }
    const Json& value = section.at("privacyAccepted");
    if (value.is_boolean()) {
        settings.privacyAccepted = value.get<bool>();
    } else if (value.is_string() && value.get<std::string>() == "fail") {
        settings.privacyAccepted.reset();
    } else {
        throw std::runtime_error("activity.privacyAccepted must be true, false or \"fail\"");
    }
}

void ReadSdkAdapter(const Json& section, HostSettings& settings)
{
    ReadClassName(section, settings.sdkAdapterClass);
    if (section.contains("replies")) {
        for (const auto& [key, value] : section.at("replies").items()) {
            std::vector<std::string>& list = settings.replies[key];
            // An array is a list of replies, anything else a single one: [{"code":1},{"code":2}]
            // adds two documents, {"code":1} adds one. A result document that is itself an array
            // must therefore be wrapped in a second array.
            if (value.is_array()) {
                for (const Json& reply : value) {
                    list.push_back(reply.dump());
                }
            } else {
                list.push_back(value.dump());
            }
        }
    }
    if (section.contains("defaultReply")) {
        const Json& value = section.at("defaultReply");
        // An explicit null clears the default reply, while leaving the member out keeps the
        // built-in one.
        settings.defaultReply = value.is_null() ? std::nullopt : std::optional<std::string>(value.dump());
    }
    if (section.contains("answers")) {
        for (const auto& [key, value] : section.at("answers").items()) {
            // The value keeps its JSON form, so the string zh-CN is stored with its quotes and
            // stays distinct from a number or a boolean.
            settings.answers[key] = value.dump();
        }
    }
}

void ReadTestTool(const Json& section, HostSettings& settings)
{
    ReadClassName(section, settings.testToolClass);
    if (!section.contains("events")) {
        return;
    }
    for (const Json& item : section.at("events")) {
        HostSettings::ToolEvent event;
        event.delayMs = item.value("delayMs", 0);
        if (event.delayMs < 0) {
            throw std::runtime_error("testTool.events: delayMs must not be negative");
        }
        event.method = item.at("call").get<std::string>();
        if (item.contains("args")) {
            for (const Json& arg : item.at("args")) {
                // Strings are taken without JSON quotes and other values as their JSON text, so
                // "a" becomes a and 5 becomes the text 5.
                event.args.push_back(arg.is_string() ? arg.get<std::string>() : arg.dump());
            }
        }
        settings.toolEvents.push_back(std::move(event));
    }
}

}  // namespace

std::optional<HostSettings> HostSettings::Parse(std::string_view text, std::string& error)
{
    // The nesting is checked first, so a text that is too deep never reaches the parser.
    if (!CSLib::Utility::JsonNesting::Within(text)) {
        error = "not a JSON object: " + CSLib::Utility::JsonNesting::TooDeepText();
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error yields a discarded value, which the next test
    // catches.
    const Json document = Json::parse(text, nullptr, false);
    if (document.is_discarded() || !document.is_object()) {
        error = "not a JSON object";
        return std::nullopt;
    }
    HostSettings settings;
    try {
        if (document.contains("activity")) {
            ReadActivity(document.at("activity"), settings);
        }
        if (document.contains("sdkAdapter")) {
            ReadSdkAdapter(document.at("sdkAdapter"), settings);
        }
        if (document.contains("testTool")) {
            ReadTestTool(document.at("testTool"), settings);
        }
    } catch (const std::exception& failure) {
        // One bad member rejects the whole document; what the readers had filled in so far is
        // dropped.
        error = failure.what();
        return std::nullopt;
    }
    return settings;
}

HostSettings HostSettings::Load(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ConsoleLog::Error("host settings {0} cannot be read; the host side answers with its defaults", path);
        return HostSettings();
    }
    std::ostringstream text;
    text << file.rdbuf();
    std::string error;
    std::optional<HostSettings> settings = Parse(text.str(), error);
    if (!settings) {
        ConsoleLog::Error("host settings {0} are not valid ({1}); the host side answers with its defaults", path,
                          error);
        return HostSettings();
    }
    return *settings;
}

HostSettings HostSettings::FromEnvironment()
{
    // The string copy gives getenv the terminating null that a string_view does not promise. An
    // empty variable counts as unset and logs nothing.
    const char* path = std::getenv(std::string(kEnvironmentVariable).c_str());
    if (path == nullptr || *path == '\0') {
        return HostSettings();
    }
    return Load(path);
}

}  // namespace Engine
