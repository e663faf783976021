#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

// How the in-process host side answers: the activity's privacy query, the platform SDK adapter's
// replies and answers, and the device test tool's events. Read from a JSON file whose path is in
// the environment variable PELAGO_HOST_SETTINGS; every member is optional:
//
//   { "activity":   { "className": "pelago.host.PlayerActivity", "privacyAccepted": true },
//     "sdkAdapter": { "className": "pelago.host.SdkAdapter",
//                     "replies": { "platform.login": [ {"code": 1, "msg": "", "data": {"uid": "7"}} ] },
//                     "defaultReply": {"code": 1, "msg": "", "data": {}},
//                     "answers": { "tools.getLanguage": "zh-CN", "platform.hasForum": true } },
//     "testTool":   { "className": "pelago.host.DeviceTestTool",
//                     "events": [ {"delayMs": 200, "call": "onStart", "args": ["/tmp/prof"]},
//                                 {"delayMs": 2000, "call": "onStop"} ] } }
//
// "privacyAccepted" may also be "fail": the query then fails as a host call. Replies of a key are
// used in turn, the last one again once the list is used up; "defaultReply": null sends nothing
// for keys without replies.
struct HostSettings {
    struct ToolEvent {
        int delayMs = 0;  // after the listener is registered, or after the previous event
        std::string method;
        std::vector<std::string> args;
    };

    static constexpr std::string_view kEnvironmentVariable = "PELAGO_HOST_SETTINGS";

    std::string activityClass = "pelago.host.PlayerActivity";
    std::optional<bool> privacyAccepted = true;  // absent: the query fails

    std::string sdkAdapterClass = "pelago.host.SdkAdapter";
    std::map<std::string, std::vector<std::string>> replies;  // "module.function" -> result documents (JSON)
    std::optional<std::string> defaultReply = std::string(R"({"code":1,"data":{},"msg":""})");
    std::map<std::string, std::string> answers;  // "module.function" -> JSON value

    std::string testToolClass = "pelago.host.DeviceTestTool";
    std::vector<ToolEvent> toolEvents;

    // Absent, with `error` set, when the text is not a settings document.
    static std::optional<HostSettings> Parse(std::string_view text, std::string& error);
    // The file's settings; the defaults, with an error line, when it cannot be read or parsed.
    static HostSettings Load(const std::string& path);
    // Load of the file named by PELAGO_HOST_SETTINGS; the defaults when it is not set.
    static HostSettings FromEnvironment();
};

}  // namespace Engine
