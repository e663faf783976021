#include "udlib/utility/CDebugOut.h"

#include <utility>

#include "cslib/utility/CDirectoryInfo.h"
#include "engine/core/Application.h"
#include "udlib/utility/CConsole.h"

namespace UDLib::Utility {

namespace {

struct SingletonState {
    std::mutex mutex;
    std::shared_ptr<CDebugOut> m_Singleton;
};

SingletonState& Singleton()
{
    static SingletonState* state = new SingletonState();  // never destroyed: logging at exit still works
    return *state;
}

}  // namespace

namespace {

// Without a persistent path the folder is relative to the working directory, never "/Log".
std::string LogFolder(const std::string& dirName)
{
    const std::string& persistent = Engine::Application::PersistentDataPath();
    return persistent.empty() ? dirName : persistent + "/" + dirName;
}

}  // namespace

// The base cleans up overdue files in this output's own folder, not in the core default one.
CDebugOut::CDebugOut() : CSLib::Utility::CDebugOut("Default", LogFolder("Log"))
{
    Setup();
}

CDebugOut::CDebugOut(const std::string& strFileName) : CSLib::Utility::CDebugOut(strFileName, LogFolder("Log"))
{
    Setup();
}

CDebugOut::~CDebugOut() = default;

void CDebugOut::Setup()
{
    // The core files stay unused: this output writes its own files.
    SetWriteFile(false);
    SetDisplayLog(DDisplayMsg(this, &CDebugOut::_DisplayMsg));
    SetCurDirectory(LogFolder(m_dirName));
    // The folder as this file system names it; CurDirectory keeps its backslash form.
    CConsole::WriteLine(CSLib::Utility::CDirectoryInfo::ToHostPath(CurDirectory()));
    _DeleteOverdueFiles();
}

CDebugOut& CDebugOut::Default()
{
    return *DefaultShared();
}

std::shared_ptr<CDebugOut> CDebugOut::DefaultShared()
{
    SingletonState& state = Singleton();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.m_Singleton) {
        state.m_Singleton = std::make_shared<CDebugOut>();
        CSLib::Utility::CDebugOut::SetDefault(state.m_Singleton);
    }
    return state.m_Singleton;
}

void CDebugOut::SetLineCnt(int nCount)
{
    std::lock_guard<std::mutex> lock(m_fileMutex);
    m_lineCnt = nCount;
    for (std::unique_ptr<CDebugFile>* file : {&m_dfNormal, &m_dfWarning, &m_dfError}) {
        if (*file) {
            (*file)->SetLineCnt(nCount);
        }
    }
}

void CDebugOut::ReopenFiles()
{
    CSLib::Utility::CDebugOut::ReopenFiles();
    std::lock_guard<std::mutex> lock(m_fileMutex);
    for (std::unique_ptr<CDebugFile>* file : {&m_dfNormal, &m_dfWarning, &m_dfError}) {
        file->reset();
    }
}

CDebugFile& CDebugOut::File(std::unique_ptr<CDebugFile>& file, const char* suffix)
{
    if (!file) {
        file = std::make_unique<CDebugFile>(CurDirectory(), FileName(), suffix);
        if (m_lineCnt) {
            file->SetLineCnt(*m_lineCnt);
        }
    }
    return *file;
}

void CDebugOut::_WriteDebugFile(LEVEL iLevel, const std::string& strTitle, const std::string& strFormat)
{
    try {
        const std::string line = strTitle + " : " + strFormat;
        std::lock_guard<std::mutex> lock(m_fileMutex);
        File(m_dfNormal, "N").WriteLine(line);
        if (iLevel == LEVEL::WARNING) {
            File(m_dfWarning, "W").WriteLine(line);
        } else if (iLevel == LEVEL::ERROR) {
            File(m_dfError, "E").WriteLine(line);
        }
    } catch (...) {
        // The line is lost; logging never fails its caller.
    }
}

void CDebugOut::_DisplayMsg(bool /*bPopUp*/, LEVEL iLevel, const std::string& strTitle,
                            const CSLib::Utility::Value& strFormat, const std::vector<CSLib::Utility::Value>& /*aArgs*/)
{
    try {
        const std::string text = strFormat.ToString();
        CConsole::WriteLine(iLevel, strTitle + " : " + text);
        _WriteDebugFile(iLevel, strTitle, text);
    } catch (...) {
        // The message is lost; the caller goes on.
    }
}

}  // namespace UDLib::Utility
