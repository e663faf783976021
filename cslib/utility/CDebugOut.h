#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "cslib/utility/DateTime.h"
#include "cslib/utility/Delegate.h"
#include "cslib/utility/Value.h"

namespace CSLib::Utility {

class CLogFile;

// The leveled log of the core library. The static functions filter by the default output's
// Level and hand the message to it; by default it writes time-stamped lines into rotating files
// in CurDirectory (every line to the "N" file, warnings and errors also to "W" and "E").
//
//   CDebugOut::LogWarning("disk almost full");
//   CDebugOut::Log("loaded {0} files in {1} s", {count, seconds});
//
// The directory text is normalised by CDirectoryInfo::Standardization: "\" separators and a
// trailing "\" ("logs/x" reads back as "logs\x\"). Files are opened at CDirectoryInfo::ToHostPath
// of it, so the default "..\Log\" is the folder "../Log/" beside the working directory.
// Logging never throws into the caller: a folder that cannot be created, a file that
// cannot be opened or a line that cannot be written only lose that line.
//
// The thread pool and the timers log from their own threads, so the default file writing takes
// a lock per output object, the default is built once under a lock, and the process-wide
// directory text is locked; the setters of one output object are meant for one thread at a time.
//
// A derived output overrides SetLineCnt, _WriteDebugFile and _DisplayMsg and installs itself with
// SetDefault. The base constructor binds DisplayLog to _DisplayMsg through the virtual slot, so
// the override of the most derived class is the one called.
class CDebugOut {
public:
    enum class LEVEL : std::int32_t {
        DEBUG = 0,
        TRACE = 1,
        INFOR = 2,
        WARNING = 3,
        ERROR = 4,
        SYSTEM = 5,
        STACK = 6,
        MAX = 7
    };
    enum class APPFORMAT : std::int32_t { INVALID_VALUE = 0, WINAPP = 1, WEBAPP = 2, IOSAPP = 3 };
    using DDisplayMsg = Delegate<bool, LEVEL, const std::string&, const Value&, const std::vector<Value>&>;

    CDebugOut();
    explicit CDebugOut(const std::string& strFileName);
    virtual ~CDebugOut();

protected:
    // For outputs that keep their files elsewhere: the overdue files are deleted in
    // strCurDirectory, never in the default folder beside the working directory.
    CDebugOut(const std::string& strFileName, const std::string& strCurDirectory);

public:
    CDebugOut(const CDebugOut&) = delete;
    CDebugOut& operator=(const CDebugOut&) = delete;

    // The static log functions; the second form fills {0}, {1}, ... of strFormat with aArgs.
    static void Log(const Value& strFormat);
    static void Log(const Value& strFormat, const std::vector<Value>& aArgs);
    static void LogTrace(const Value& strFormat);
    static void LogTrace(const Value& strFormat, const std::vector<Value>& aArgs);
    static void LogInfor(const Value& strFormat);
    static void LogInfor(const Value& strFormat, const std::vector<Value>& aArgs);
    static void LogWarning(const Value& strFormat);
    static void LogWarning(const Value& strFormat, const std::vector<Value>& aArgs);
    static void LogError(const Value& strFormat);
    static void LogError(const Value& strFormat, const std::vector<Value>& aArgs);
    static void LogSystem(const Value& strFormat);
    static void LogSystem(const Value& strFormat, const std::vector<Value>& aArgs);
    static void LogStack(const Value& strFormat);
    static void LogStack(const Value& strFormat, const std::vector<Value>& aArgs);

    // Variadic conveniences: CDebugOut::LogError("open {0} failed: {1}", path, reason).
    template <typename... Args>
    requires(sizeof...(Args) >= 1 && (std::is_constructible_v<Value, const Args&> &&
                                      ...)) static void Log(const Value& strFormat, const Args&... args)
    {
        Log(strFormat, std::vector<Value>{Value(args)...});
    }
    template <typename... Args>
    requires(sizeof...(Args) >= 1 && (std::is_constructible_v<Value, const Args&> &&
                                      ...)) static void LogTrace(const Value& strFormat, const Args&... args)
    {
        LogTrace(strFormat, std::vector<Value>{Value(args)...});
    }
    template <typename... Args>
    requires(sizeof...(Args) >= 1 && (std::is_constructible_v<Value, const Args&> &&
                                      ...)) static void LogInfor(const Value& strFormat, const Args&... args)
    {
        LogInfor(strFormat, std::vector<Value>{Value(args)...});
    }
    template <typename... Args>
    requires(sizeof...(Args) >= 1 && (std::is_constructible_v<Value, const Args&> &&
                                      ...)) static void LogWarning(const Value& strFormat, const Args&... args)
    {
        LogWarning(strFormat, std::vector<Value>{Value(args)...});
    }
    template <typename... Args>
    requires(sizeof...(Args) >= 1 && (std::is_constructible_v<Value, const Args&> &&
                                      ...)) static void LogError(const Value& strFormat, const Args&... args)
    {
        LogError(strFormat, std::vector<Value>{Value(args)...});
    }
    template <typename... Args>
    requires(sizeof...(Args) >= 1 && (std::is_constructible_v<Value, const Args&> &&
                                      ...)) static void LogSystem(const Value& strFormat, const Args&... args)
    {
        LogSystem(strFormat, std::vector<Value>{Value(args)...});
    }
    template <typename... Args>
    requires(sizeof...(Args) >= 1 && (std::is_constructible_v<Value, const Args&> &&
                                      ...)) static void LogStack(const Value& strFormat, const Args&... args)
    {
        LogStack(strFormat, std::vector<Value>{Value(args)...});
    }

    // The default output; a new CDebugOut() becomes the default when there is none. Threads
    // logging first at the same time build one default between them. The pointer keeps the
    // output alive while it is held, even if SetDefault replaces it meanwhile:
    //   CDebugOut::Default()->SetLevel(CDebugOut::LEVEL::WARNING);
    // Called from inside the default's own construction it throws std::logic_error.
    static std::shared_ptr<CDebugOut> Default();
    // The same as Default(); kept for callers that name the shared form.
    static std::shared_ptr<CDebugOut> DefaultShared();
    // Replaces the default output; nullptr lets the next Default() create a fresh one.
    static void SetDefault(std::shared_ptr<CDebugOut> value);

    // Process-wide: the log directory text, normalised; empty before the first construction.
    // A copy, since any construction on another thread may rewrite it.
    static std::string CurDirectory();
    static void SetCurDirectory(const std::string& value);
    static APPFORMAT AppFormat();
    static void SetAppFormat(APPFORMAT value);

    const std::string& FileName() const { return m_FileName; }
    void SetFileName(const std::string& value) { m_FileName = value; }
    bool ShowMsgBox() const { return m_ShowMsgBox; }
    void SetShowMsgBox(bool value) { m_ShowMsgBox = value; }
    bool WriteFile() const { return m_WriteFile; }
    void SetWriteFile(bool value) { m_WriteFile = value; }
    LEVEL Level() const { return m_Level; }
    void SetLevel(LEVEL value) { m_Level = value; }
    // Log files dated before this local midnight are deleted at construction.
    const DateTime& OverdueDate() const { return m_OverdueDate; }

    void SetDisplayLog(DDisplayMsg value) { m_DisplayLog = std::move(value); }

    // Lines per file of the normal, warning and error writers. A writer that does not exist yet
    // takes the count when it is created.
    virtual void SetLineCnt(int nCount);
    // Closes the open log files; the next line of each level starts a new file (its folder made
    // again). For a log folder that was removed under the running output.
    virtual void ReopenFiles();
    // Sends the message to DisplayLog when it is set; otherwise nothing.
    virtual void DisplayMsg(bool bPopUp, LEVEL iLevel, const std::string& strTitle, const Value& strFormat,
                            const std::vector<Value>& aArgs);

protected:
    virtual void _WriteDebugFile(LEVEL iLevel, const std::string& strTitle, const std::string& strFormat);
    virtual void _DisplayMsg(bool bPopUp, LEVEL iLevel, const std::string& strTitle, const Value& strFormat,
                             const std::vector<Value>& aArgs);
    void _DeleteOverdueFiles();

    // Where "today" comes from for the overdue date; empty means the local date now. Tests pin it.
    static void SetTodaySource(std::function<DateTime()> source);

private:
    // The default, built when there is none; null only on the thread that is building it.
    static std::shared_ptr<CDebugOut> CurrentOrBuiltDefault();
    static void Dispatch(LEVEL level, const char* title, const Value& strFormat, const std::vector<Value>& aArgs);
    static DateTime Today();
    CLogFile& Writer(std::unique_ptr<CLogFile>& writer, const char* suffix);

    std::string m_FileName;
    bool m_ShowMsgBox = true;
    bool m_WriteFile = true;
    LEVEL m_Level = LEVEL::DEBUG;
    std::unique_ptr<CLogFile> m_logNormal;
    std::unique_ptr<CLogFile> m_logWarning;
    std::unique_ptr<CLogFile> m_logError;
    DateTime m_OverdueDate;
    DDisplayMsg m_DisplayLog;
    std::optional<int> m_LineCnt;  // set by SetLineCnt, given to writers created later
    std::mutex m_WriteMutex;       // guards the three writers
};

}  // namespace CSLib::Utility
