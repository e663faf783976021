#pragma once

#include <exception>
#include <mutex>
#include <string>

#include "cslib/utility/CCollectionContainerListType.h"
#include "cslib/utility/CLogInfoItem.h"
#include "cslib/utility/CSingleton.h"
#include "cslib/utility/Delegate.h"
#include "cslib/utility/ELogType.h"

namespace CSLib::Utility {

// A bounded in-memory list of log records that can be saved to a file and reported to one
// callback. Adding, counting, clearing and saving lock the list, because serialization failures
// are recorded here from whatever thread serialized; the callback runs outside that lock, and
// LogItems() and the settings are for one thread at a time.
//
//   CLogInfoList::Instance().WriteLine("download finished");
//   CLogInfoList::Instance().Serizlize();   // into <application directory>/Log_<n>.xml
//
// When the list holds more than MaxLogCount records, the next record clears it first, so it
// never holds more than MaxLogCount + 1.
class CLogInfoList : public CSingleton<CLogInfoList> {
    friend class CSingleton<CLogInfoList>;

public:
    using LogInfoCallback = Delegate<const CLogInfoItem&>;

    void WriteLine(const std::string& message);
    void WriteLine(const std::string& message, ELogType logType);
    // An error record: the failure's text, and the call stack at this point followed by "\r\n".
    void WriteLine(const std::exception& exception);

    // Saves the records into the application directory, rotating through the five names
    // Log_0.xml ... Log_4.xml: the first of them that does not exist yet, or, when all five
    // exist, the one written longest ago. Failures become error records.
    void Serizlize();
    void Serizlize(const std::string& filename);

    void Clear();
    int Count() const;
    int MaxLogCount() const { return m_MaxLogCount; }
    void SetMaxLogCount(int value) { m_MaxLogCount = value; }
    void SetLogInfoCallbackFunc(LogInfoCallback callback) { m_LogInfoCallback = std::move(callback); }
    void SetNullCallback() { m_LogInfoCallback = nullptr; }

    const CCollectionContainerListType<CLogInfoItem>& LogItems() const { return m_LogItems; }

    // The file that Serizlize() would write into the directory `directory` (ending with "/").
    std::string NextSaveFile(const std::string& directory) const;

private:
    CLogInfoList() = default;
    void Add(std::string message, std::string extMessage, ELogType logType);
    CCollectionContainerListType<CLogInfoItem> Snapshot() const;

    mutable std::mutex m_ItemsMutex;  // guards m_LogItems
    CCollectionContainerListType<CLogInfoItem> m_LogItems;
    LogInfoCallback m_LogInfoCallback;
    int m_MaxFileCount = 5;
    int m_MaxLogCount = 50;
};

}  // namespace CSLib::Utility
