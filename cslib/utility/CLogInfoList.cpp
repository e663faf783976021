#include "cslib/utility/CLogInfoList.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

#include <execinfo.h>

#include "cslib/utility/CConstant.h"
#include "cslib/utility/CIOHelper.h"
#include "cslib/utility/CPathHelper.h"
#include "cslib/utility/CSerizlizeHelper.h"
#include "cslib/utility/DateTime.h"
#include "cslib/utility/FileInfo.h"

namespace CSLib::Utility {

namespace {

// The call stack of the caller, one frame per line. Exceptions carry no stack of their own, so
// the stack where the failure is recorded is the closest there is.
std::string CurrentStackTrace()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::unique_ptr<char*, void (*)(void*)> symbols(backtrace_symbols(frames, count), &std::free);
    std::string text;
    if (!symbols) {
        return text;
    }
    // Frame 0 is this function and frame 1 WriteLine; the caller starts at frame 2.
    for (int i = 2; i < count; ++i) {
        if (!text.empty()) {
            text += '\n';
        }
        text += symbols.get()[i];
    }
    return text;
}

}  // namespace

void CLogInfoList::Add(std::string message, std::string extMessage, ELogType logType)
{
    CLogInfoItem item;
    item.SetTimeStame(DateTime::Now().ToString());
    item.SetMessage(std::move(message));
    item.SetExtMessage(std::move(extMessage));
    item.SetLogType(logType);
    {
        std::lock_guard<std::mutex> lock(m_ItemsMutex);
        if (m_LogItems.Count() > m_MaxLogCount) {
            m_LogItems.Clear();
        }
        m_LogItems.Add(item);
    }
    if (m_LogInfoCallback) {
        m_LogInfoCallback(item);
    }
}

void CLogInfoList::Clear()
{
    std::lock_guard<std::mutex> lock(m_ItemsMutex);
    m_LogItems.Clear();
}

int CLogInfoList::Count() const
{
    std::lock_guard<std::mutex> lock(m_ItemsMutex);
    return m_LogItems.Count();
}

// Saving works on a copy, so that a failure recorded while saving does not wait on the list.
CCollectionContainerListType<CLogInfoItem> CLogInfoList::Snapshot() const
{
    std::lock_guard<std::mutex> lock(m_ItemsMutex);
    return m_LogItems;
}

void CLogInfoList::WriteLine(const std::string& message)
{
    Add(message, std::string(), ELogType::E_LOG_TYPE_MESSAGE);
}

void CLogInfoList::WriteLine(const std::string& message, ELogType logType)
{
    Add(message, std::string(), logType);
}

void CLogInfoList::WriteLine(const std::exception& exception)
{
    Add(exception.what(), CurrentStackTrace() + CConstant::INFO_RETURN, ELogType::E_LOG_TYPE_ERROR);
}

std::string CLogInfoList::NextSaveFile(const std::string& directory) const
{
    // Only the names Log_0.xml ... Log_<m_MaxFileCount - 1>.xml take part, so the saved files
    // rotate through exactly that many names and no other file of the directory is overwritten.
    std::vector<FileInfo> files;
    for (int index = 0; index < m_MaxFileCount; ++index) {
        FileInfo file(directory + CConstant::STRING_LOG_FILE + "_" + std::to_string(index) + ".xml");
        if (!file.Exists()) {
            return file.FullName();
        }
        files.push_back(std::move(file));
    }
    std::string oldest = CIOHelper::GetOldestFile(files);
    if (oldest.empty() && !files.empty()) {
        // All written "now" or in the future (a clock set back): take the earliest of them.
        const FileInfo* earliest = &files.front();
        for (const FileInfo& file : files) {
            if (file.LastWriteTime() < earliest->LastWriteTime()) {
                earliest = &file;
            }
        }
        oldest = earliest->FullName();
    }
    return oldest;
}

void CLogInfoList::Serizlize()
{
    try {
        const std::string target = NextSaveFile(CPathHelper::GetCurrentApplicationPath());
        if (target.empty()) {
            throw std::runtime_error("no file to save the log records into");
        }
        CSerizlizeHelper::Instance().Serizlize(target, Snapshot());
    } catch (const std::exception& failure) {
        WriteLine(failure);
    }
}

void CLogInfoList::Serizlize(const std::string& filename)
{
    try {
        CSerizlizeHelper::Instance().Serizlize(filename, Snapshot());
    } catch (const std::exception& failure) {
        WriteLine(failure);
    }
}

}  // namespace CSLib::Utility
