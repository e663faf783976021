#pragma once

#include <string>

#include "cslib/utility/CLogFile.h"

namespace UDLib::Utility {

// One per-level log file of the engine-side debug output:
// <directory><prefix>_<yyMMdd_HHmmss>_<suffix>.Log, a time-stamped line per message, a new file
// once LineCnt lines are written (the core log file's layout, so the core's clean-up of overdue
// files covers these files too).
//
//   UDLib::Utility::CDebugFile file(CSLib::Utility::CDebugOut::CurDirectory(), "Default", "N");
//   file.WriteLine("Debug : started");
//
// The directory text is in the log's normalised form ("\" separators). Failures lose the line
// and never throw.
class CDebugFile {
public:
    CDebugFile(std::string strDirectory, std::string strPrefixName, std::string strSuffixName);

    // A count of 0 or below never starts a new file.
    void SetLineCnt(int value) { m_file.SetLineCnt(value); }
    int LineCnt() const { return m_file.LineCnt(); }
    int LineNum() const { return m_file.LineNum(); }
    // The file opened last; empty before the first line.
    const std::string& CurrentPath() const { return m_file.CurrentPath(); }
    const std::string& Directory() const { return m_strDirectory; }

    bool _Create() { return m_file.Create(); }
    void WriteLine(const std::string& strLine) { m_file.WriteLine(strLine); }
    void Close() { m_file.Close(); }

private:
    std::string m_strDirectory;
    CSLib::Utility::CLogFile m_file;
};

}  // namespace UDLib::Utility
