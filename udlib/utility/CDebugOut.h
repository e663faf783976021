#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cslib/utility/CDebugOut.h"
#include "udlib/utility/CDebugFile.h"

namespace UDLib::Utility {

// The engine-side leveled log: every message goes to the engine console and to per-level files
// in <persistent data path>/Log (every message to the "N" file, warnings also to "W", errors to
// "E"). Default() makes it the core default output, so the core static log functions reach it.
//
//   UDLib::Utility::CDebugOut::Default().SetLevel(CSLib::Utility::CDebugOut::LEVEL::INFOR);
//   CSLib::Utility::CDebugOut::LogWarning("low memory");   // console warning + N and W files
//
// Messages are written with their format text as given: arguments are not filled in. Writing
// takes a lock, because the thread pool and the timers log from their own threads.
class CDebugOut : public CSLib::Utility::CDebugOut {
public:
    CDebugOut();
    explicit CDebugOut(const std::string& strFileName);
    ~CDebugOut() override;

    // The engine-side default object, created on first use and then also the core default.
    static CDebugOut& Default();
    static std::shared_ptr<CDebugOut> DefaultShared();

    const std::string& DirName() const { return m_dirName; }

    // Sets the line limit of the three files. Files that do not exist yet (before the first
    // message of their level) take the limit when they are created.
    void SetLineCnt(int nCount) override;
    // Also the engine-side files: the next line of each level opens a new one.
    void ReopenFiles() override;

    // The files, null until the first message of their level was written.
    const CDebugFile* NormalFile() const { return m_dfNormal.get(); }
    const CDebugFile* WarningFile() const { return m_dfWarning.get(); }
    const CDebugFile* ErrorFile() const { return m_dfError.get(); }

protected:
    void _WriteDebugFile(LEVEL iLevel, const std::string& strTitle, const std::string& strFormat) override;
    void _DisplayMsg(bool bPopUp, LEVEL iLevel, const std::string& strTitle, const CSLib::Utility::Value& strFormat,
                     const std::vector<CSLib::Utility::Value>& aArgs) override;

private:
    void Setup();
    CDebugFile& File(std::unique_ptr<CDebugFile>& file, const char* suffix);

    std::string m_dirName = "Log";
    std::unique_ptr<CDebugFile> m_dfNormal;
    std::unique_ptr<CDebugFile> m_dfWarning;
    std::unique_ptr<CDebugFile> m_dfError;
    std::optional<int> m_lineCnt;
    std::mutex m_fileMutex;  // guards the three files
};

}  // namespace UDLib::Utility
