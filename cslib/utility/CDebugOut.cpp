#include "cslib/utility/CDebugOut.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <span>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "cslib/utility/CDirectoryInfo.h"
#include "cslib/utility/CLogFile.h"
#include "cslib/utility/Format.h"

namespace CSLib::Utility {

namespace {

// Process-wide state of the log. Never destroyed, so that log lines written while the process
// exits still find it.
struct DebugOutState {
    std::mutex defaultMutex;  // guards only the default pointer, which threads may swap
    std::shared_ptr<CDebugOut> defaultOut;
    // Held while a default is built, so that threads logging first at the same time build one
    // between them; a constructor's own lines may take defaultMutex meanwhile.
    std::mutex buildMutex;
    std::mutex directoryMutex;  // guards curDirectory, which any construction rewrites
    std::string curDirectory;
    std::mutex deletionMutex;  // one overdue-file sweep at a time
    std::atomic<CDebugOut::APPFORMAT> appFormat{CDebugOut::APPFORMAT::INVALID_VALUE};
    std::function<DateTime()> todaySource;
};

// Set on the thread that is building the default, whose constructor may log: those lines are
// dropped instead of building a second default or waiting on the first.
thread_local bool t_buildingDefault = false;

DebugOutState& State()
{
    static DebugOutState* state = new DebugOutState();
    return *state;
}

// The date of a log file name's second "_"-separated part read as yyMMdd; none when the name
// does not follow that scheme.
std::optional<DateTime> DateOfLogFileName(const std::string& name)
{
    const std::size_t first = name.find('_');
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t second = name.find('_', first + 1);
    const std::string part =
        name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    if (part.size() != 6) {
        return std::nullopt;
    }
    int digits[6];
    for (std::size_t i = 0; i < 6; ++i) {
        if (part[i] < '0' || part[i] > '9') {
            return std::nullopt;
        }
        digits[i] = part[i] - '0';
    }
    return DateTime::TryCreate(2000 + digits[0] * 10 + digits[1], digits[2] * 10 + digits[3],
                               digits[4] * 10 + digits[5]);
}

}  // namespace

CDebugOut::CDebugOut() : CDebugOut("Default") {}

CDebugOut::CDebugOut(const std::string& strFileName) : CDebugOut(strFileName, "..\\Log\\") {}

CDebugOut::CDebugOut(const std::string& strFileName, const std::string& strCurDirectory) : m_FileName(strFileName)
{
    m_OverdueDate = Today().AddDays(-7);
    SetCurDirectory(strCurDirectory);
    SetAppFormat(APPFORMAT::WINAPP);
    _DeleteOverdueFiles();
    // A pointer to a virtual member dispatches at call time, so a derived class's override is
    // what DisplayMsg reaches, although the binding happens here in the base constructor.
    m_DisplayLog = DDisplayMsg(this, &CDebugOut::_DisplayMsg);
}

CDebugOut::~CDebugOut() = default;

void CDebugOut::Dispatch(LEVEL level, const char* title, const Value& strFormat, const std::vector<Value>& aArgs)
{
    try {
        const std::shared_ptr<CDebugOut> out = CurrentOrBuiltDefault();
        if (out != nullptr && out->Level() <= level) {
            out->DisplayMsg(false, level, title, strFormat, aArgs);
        }
    } catch (...) {
        // Logging never fails its caller.
    }
}

void CDebugOut::Log(const Value& strFormat)
{
    Dispatch(LEVEL::DEBUG, "Debug", strFormat, {});
}
void CDebugOut::Log(const Value& strFormat, const std::vector<Value>& aArgs)
{
    Dispatch(LEVEL::DEBUG, "Debug", strFormat, aArgs);
}
void CDebugOut::LogTrace(const Value& strFormat)
{
    Dispatch(LEVEL::TRACE, "Trace", strFormat, {});
}
void CDebugOut::LogTrace(const Value& strFormat, const std::vector<Value>& aArgs)
{
    Dispatch(LEVEL::TRACE, "Trace", strFormat, aArgs);
}
void CDebugOut::LogInfor(const Value& strFormat)
{
    Dispatch(LEVEL::INFOR, "Infor", strFormat, {});
}
void CDebugOut::LogInfor(const Value& strFormat, const std::vector<Value>& aArgs)
{
    Dispatch(LEVEL::INFOR, "Infor", strFormat, aArgs);
}
void CDebugOut::LogWarning(const Value& strFormat)
{
    Dispatch(LEVEL::WARNING, "Warning", strFormat, {});
}
void CDebugOut::LogWarning(const Value& strFormat, const std::vector<Value>& aArgs)
{
    Dispatch(LEVEL::WARNING, "Warning", strFormat, aArgs);
}
void CDebugOut::LogError(const Value& strFormat)
{
    Dispatch(LEVEL::ERROR, "Error", strFormat, {});
}
void CDebugOut::LogError(const Value& strFormat, const std::vector<Value>& aArgs)
{
    Dispatch(LEVEL::ERROR, "Error", strFormat, aArgs);
}
void CDebugOut::LogSystem(const Value& strFormat)
{
    Dispatch(LEVEL::SYSTEM, "System", strFormat, {});
}
void CDebugOut::LogSystem(const Value& strFormat, const std::vector<Value>& aArgs)
{
    Dispatch(LEVEL::SYSTEM, "System", strFormat, aArgs);
}
void CDebugOut::LogStack(const Value& strFormat)
{
    Dispatch(LEVEL::STACK, "Stack", strFormat, {});
}
void CDebugOut::LogStack(const Value& strFormat, const std::vector<Value>& aArgs)
{
    Dispatch(LEVEL::STACK, "Stack", strFormat, aArgs);
}

std::shared_ptr<CDebugOut> CDebugOut::Default()
{
    std::shared_ptr<CDebugOut> out = CurrentOrBuiltDefault();
    if (out == nullptr) {
        throw std::logic_error(
            "CDebugOut::Default() was called while the default output is being built; "
            "log through the static functions or use `this` in a constructor");
    }
    return out;
}

std::shared_ptr<CDebugOut> CDebugOut::DefaultShared()
{
    return Default();
}

std::shared_ptr<CDebugOut> CDebugOut::CurrentOrBuiltDefault()
{
    DebugOutState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.defaultMutex);
        if (state.defaultOut) {
            return state.defaultOut;
        }
    }
    if (t_buildingDefault) {
        return nullptr;
    }
    std::lock_guard<std::mutex> build(state.buildMutex);
    {
        std::lock_guard<std::mutex> lock(state.defaultMutex);
        if (state.defaultOut) {
            return state.defaultOut;  // built by another thread while this one waited
        }
    }
    std::shared_ptr<CDebugOut> created;
    t_buildingDefault = true;
    try {
        created = std::make_shared<CDebugOut>();
    } catch (...) {
        t_buildingDefault = false;
        throw;
    }
    t_buildingDefault = false;
    std::lock_guard<std::mutex> lock(state.defaultMutex);
    if (!state.defaultOut) {
        state.defaultOut = std::move(created);
    }
    return state.defaultOut;
}

void CDebugOut::SetDefault(std::shared_ptr<CDebugOut> value)
{
    DebugOutState& state = State();
    std::shared_ptr<CDebugOut> previous;
    {
        std::lock_guard<std::mutex> lock(state.defaultMutex);
        previous = std::exchange(state.defaultOut, std::move(value));
    }
    // `previous` is released here, outside the lock, in case its destructor logs.
}

std::string CDebugOut::CurDirectory()
{
    DebugOutState& state = State();
    std::lock_guard<std::mutex> lock(state.directoryMutex);
    return state.curDirectory;
}

void CDebugOut::SetCurDirectory(const std::string& value)
{
    std::string directory = value;
    CDirectoryInfo::Standardization(directory);
    DebugOutState& state = State();
    std::lock_guard<std::mutex> lock(state.directoryMutex);
    state.curDirectory = std::move(directory);
}

CDebugOut::APPFORMAT CDebugOut::AppFormat()
{
    return State().appFormat.load();
}

void CDebugOut::SetAppFormat(APPFORMAT value)
{
    State().appFormat.store(value);
}

void CDebugOut::SetTodaySource(std::function<DateTime()> source)
{
    State().todaySource = std::move(source);
}

DateTime CDebugOut::Today()
{
    const std::function<DateTime()>& source = State().todaySource;
    return source ? source().Date() : DateTime::Today();
}

void CDebugOut::SetLineCnt(int nCount)
{
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    m_LineCnt = nCount;
    for (std::unique_ptr<CLogFile>* writer : {&m_logNormal, &m_logWarning, &m_logError}) {
        if (*writer) {
            (*writer)->SetLineCnt(nCount);
        }
    }
}

void CDebugOut::ReopenFiles()
{
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    for (std::unique_ptr<CLogFile>* writer : {&m_logNormal, &m_logWarning, &m_logError}) {
        writer->reset();
    }
}

void CDebugOut::DisplayMsg(bool bPopUp, LEVEL iLevel, const std::string& strTitle, const Value& strFormat,
                           const std::vector<Value>& aArgs)
{
    if (m_DisplayLog) {
        m_DisplayLog(bPopUp, iLevel, strTitle, strFormat, aArgs);
    }
}

void CDebugOut::_DisplayMsg(bool /*bPopUp*/, LEVEL iLevel, const std::string& strTitle, const Value& strFormat,
                            const std::vector<Value>& aArgs)
{
    try {
        const std::string text =
            aArgs.empty() ? strFormat.ToString() : Format(strFormat.ToString(), std::span<const Value>(aArgs));
        _WriteDebugFile(iLevel, strTitle, text);
    } catch (...) {
        // The message is lost; the caller goes on.
    }
}

CLogFile& CDebugOut::Writer(std::unique_ptr<CLogFile>& writer, const char* suffix)
{
    if (!writer) {
        writer = std::make_unique<CLogFile>(CurDirectory(), m_FileName, suffix);
        if (m_LineCnt) {
            writer->SetLineCnt(*m_LineCnt);
        }
    }
    return *writer;
}

void CDebugOut::_WriteDebugFile(LEVEL iLevel, const std::string& strTitle, const std::string& strFormat)
{
    if (!m_WriteFile) {
        return;
    }
    const std::string line = strTitle + " : " + strFormat;
    std::lock_guard<std::mutex> lock(m_WriteMutex);
    Writer(m_logNormal, "N").WriteLine(line);
    if (iLevel == LEVEL::ERROR) {
        Writer(m_logError, "E").WriteLine(line);
    } else if (iLevel == LEVEL::WARNING) {
        Writer(m_logWarning, "W").WriteLine(line);
    }
}

void CDebugOut::_DeleteOverdueFiles()
{
    namespace fs = std::filesystem;
    const std::string directory = CDirectoryInfo::ToHostPath(CurDirectory());
    // Two sweeps of one folder would race to delete the same files and report each other's work.
    std::lock_guard<std::mutex> sweep(State().deletionMutex);
    std::error_code error;
    if (directory.empty() || !fs::is_directory(directory, error)) {
        return;
    }
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        std::error_code typeError;
        if (!it->is_regular_file(typeError)) {
            continue;
        }
        const std::optional<DateTime> date = DateOfLogFileName(it->path().filename().string());
        if (!date || *date >= m_OverdueDate) {
            continue;
        }
        std::error_code removeError;
        if (!fs::remove(it->path(), removeError) && removeError) {
            DisplayMsg(false, LEVEL::ERROR, "Error",
                       Value("cannot delete " + it->path().string() + ": " + removeError.message()), {});
        }
    }
}

}  // namespace CSLib::Utility
