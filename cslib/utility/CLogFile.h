#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace CSLib::Utility {

// One rotating log file: <directory><prefix>_<yyMMdd_HHmmss>_<suffix>.Log, UTF-8 without a
// byte-order mark, flushed after every line, a new file every LineCnt lines.
//
//   CLogFile file("..\\Log\\", "Default", "N");
//   file.WriteLine("Debug : started");   // 2024-01-31 23:59:58 Debug : started
//
// The directory text is a prefix of the path in which every "\" stands for "/". Failures lose
// the line and never throw; a file that could not be opened is tried again at the next line.
// Close() ends writing until the line count reaches LineCnt and the next file is opened.
class CLogFile {
public:
    CLogFile(std::string strDirectory, std::string strPrefixName, std::string strSuffixName);
    ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // A count of 0 or below never starts a new file.
    void SetLineCnt(int value) { m_iLineCnt = value; }
    int LineCnt() const { return m_iLineCnt; }
    int LineNum() const { return m_iLineNum; }
    // The path of the file opened last, empty before the first opening.
    const std::string& CurrentPath() const { return m_CurrentPath; }

    bool Create();
    void WriteLine(const std::string& strLine);
    void Close();

private:
    std::string m_strDirectory;
    std::string m_strPrefixName;
    std::string m_strSuffixName;
    std::FILE* m_StreamWriter = nullptr;
    bool m_HasWriter = false;  // true from a successful Create() until the next one, also after Close()
    int m_iLineNum = 0;
    int m_iLineCnt = 100000;
    std::string m_CurrentPath;
    std::int64_t m_StampSecond = -1;  // local second of m_StampText
    std::string m_StampText;
};

}  // namespace CSLib::Utility
