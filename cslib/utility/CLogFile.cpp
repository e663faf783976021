#include "cslib/utility/CLogFile.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include "cslib/utility/CDirectoryInfo.h"
#include "cslib/utility/DateTime.h"

namespace CSLib::Utility {

CLogFile::CLogFile(std::string strDirectory, std::string strPrefixName, std::string strSuffixName)
    : m_strDirectory(std::move(strDirectory)),
      m_strPrefixName(std::move(strPrefixName)),
      m_strSuffixName(std::move(strSuffixName))
{
}

CLogFile::~CLogFile()
{
    Close();
}

bool CLogFile::Create()
{
    Close();
    m_HasWriter = false;
    m_iLineNum = 0;
    try {
        const std::string directory = CDirectoryInfo::ToHostPath(m_strDirectory);
        if (!directory.empty()) {
            std::error_code error;
            std::filesystem::create_directories(directory, error);  // a failure shows when opening
        }
        m_CurrentPath = directory + m_strPrefixName + "_" + DateTime::Now().ToString("yyMMdd_HHmmss") + "_" +
                        m_strSuffixName + ".Log";
        // Appending, not truncating: a second rotation within the same second reaches the same
        // name, and truncating would throw away the lines of the file it replaces.
        m_StreamWriter = std::fopen(m_CurrentPath.c_str(), "ab");
    } catch (...) {
        m_StreamWriter = nullptr;
    }
    m_HasWriter = m_StreamWriter != nullptr;
    return m_HasWriter;
}

void CLogFile::WriteLine(const std::string& strLine)
{
    if (!m_HasWriter) {
        Create();
    }
    if (m_StreamWriter != nullptr) {
        try {
            // The stamp text changes once a second; formatting it only then saves a tenth of a line's cost.
            const DateTime now = DateTime::Now();
            const std::int64_t second = now.Ticks() / TimeSpan::TicksPerSecond;
            if (second != m_StampSecond) {
                m_StampSecond = second;
                m_StampText = now.ToString("yyyy-MM-dd HH:mm:ss");
            }
            std::string text;
            text.reserve(m_StampText.size() + strLine.size() + 2);
            text += m_StampText;
            text += ' ';
            text += strLine;
            text += '\n';
            std::fwrite(text.data(), 1, text.size(), m_StreamWriter);
            std::fflush(m_StreamWriter);
        } catch (...) {
            // The line is lost; the log goes on.
        }
    }
    ++m_iLineNum;
    // At or past the limit: a limit lowered below the lines already written still rotates.
    if (m_iLineCnt > 0 && m_iLineNum >= m_iLineCnt) {
        Create();
    }
}

void CLogFile::Close()
{
    if (m_StreamWriter != nullptr) {
        std::fclose(m_StreamWriter);
        m_StreamWriter = nullptr;
    }
}

}  // namespace CSLib::Utility
