#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cslib/utility/DateTime.h"
#include "cslib/utility/Delegate.h"
#include "cslib/utility/EnumNames.h"
#include "cslib/utility/Event.h"
#include "cslib/utility/Value.h"
#include "engine/core/LogType.h"

// The categories of launcher and game log messages.
enum class clrLogType : std::int32_t {
    AA_Other = 0,
    InitGame = 1,
    Login = 2,
    Battle = 3,
    Battle_Report = 4,
    Battle_ReConnect = 5,
    Scene = 6,
    Table = 7,
    CLoadSystem = 8,
    FsmMgr = 9,
    CSkillSys = 10,
    Omnigate = 11,
    Lua = 12,
    Postprocess = 13,
    Graphic = 14,
    LoadAsset = 15,
    World = 16,
    Ray = 17,
    LoadScene = 18,
    LocalPrefs = 19,
    Battle_Special = 20,
    ECS_DEBUG = 21,
    Spawn_Pool = 22,
    Engine_Native = 23,
    Network = 24,
    ALL = 25,
};

CSLIB_ENUM_NAMES(clrLogType, AA_Other, InitGame, Login, Battle, Battle_Report, Battle_ReConnect, Scene, Table,
                 CLoadSystem, FsmMgr, CSkillSys, Omnigate, Lua, Postprocess, Graphic, LoadAsset, World, Ray, LoadScene,
                 LocalPrefs, Battle_Special, ECS_DEBUG, Spawn_Pool, Engine_Native, Network, ALL)

// The launcher's categorised log. A message is filtered by the level of the engine-side default
// debug output (UDLib::Utility::CDebugOut::Default(), created on first use) and, for info lines,
// by IgnoreTypeList; it is then offered to LogMessageEvent and passed on to the core debug output.
//
//   CLRLog::Error(clrLogType::AA_Other, "版控加载> {0}", {reason});
//   CLRLog::LogMessageEvent += CLRLog::OnLogMessage(this, &Overlay::OnLauncherLog);
//
// With arguments the text is composite-formatted ({0}, {1}, ...); without, the format's text is
// taken as it is, braces and all. Main thread only.
class CLRLog {
public:
    using OnLogMessage = CSLib::Utility::Delegate<clrLogType, Engine::LogType, const std::string&>;
    using LogMessageHandlers = CSLib::Utility::Event<clrLogType, Engine::LogType, const std::string&>;

    CLRLog() = delete;

    // Categories whose info-level messages are dropped; LoadAsset at start.
    static inline std::vector<clrLogType> IgnoreTypeList{clrLogType::LoadAsset};
    static inline LogMessageHandlers LogMessageEvent;
    // True only while a message is being passed on to the core debug output.
    static inline bool isInCustomLog = false;

    static void Log(clrLogType type, const CSLib::Utility::Value& format,
                    const std::vector<CSLib::Utility::Value>& args = {});
    static void Warning(clrLogType type, const CSLib::Utility::Value& format,
                        const std::vector<CSLib::Utility::Value>& args = {});
    static void Error(clrLogType type, const CSLib::Utility::Value& format,
                      const std::vector<CSLib::Utility::Value>& args = {});
    // Category AA_Other.
    static void Error(const CSLib::Utility::Value& fmt, const std::vector<CSLib::Utility::Value>& args = {});

    // Timing hooks kept for callers; they write nothing.
    static CSLib::Utility::DateTime LogWithTime(const std::string& message);
    static int StartLogWithTime(clrLogType type, const std::string& s);
    static int EndLogWithTime(clrLogType type, const std::string& s);

    // The categories, the event and the flag back to their start values (tests, a new session).
    static void ResetState();

private:
    static std::string MessageText(const CSLib::Utility::Value& format, const std::vector<CSLib::Utility::Value>& args);
};
