/*
 * Holds one log record as plain values and describes it for serialization. CNrbfContract reads a
 * record through its getters and builds an object of named fields from it, so the record itself
 * knows nothing of the format.
 */
#pragma once

#include <string>

#include "cslib/utility/CNrbfObject.h"
#include "cslib/utility/ELogType.h"

namespace CSLib::Utility {

// One record of the log record list: when, what, extra text (a stack trace) and its kind.
class CLogInfoItem {
public:
    const std::string& TimeStame() const { return m_TimeStame; }
    void SetTimeStame(std::string value) { m_TimeStame = std::move(value); }
    const std::string& Message() const { return m_Message; }
    void SetMessage(std::string value) { m_Message = std::move(value); }
    const std::string& ExtMessage() const { return m_ExtMessage; }
    void SetExtMessage(std::string value) { m_ExtMessage = std::move(value); }
    ELogType LogType() const { return m_LogType; }
    void SetLogType(ELogType value) { m_LogType = value; }

    // Compares all four fields, the time text included, so the same message recorded at two
    // different times is not equal.
    friend bool operator==(const CLogInfoItem&, const CLogInfoItem&) = default;

private:
    std::string m_TimeStame;
    std::string m_Message;
    std::string m_ExtMessage;
    // A record whose kind was not set counts as an ordinary message.
    ELogType m_LogType = ELogType::E_LOG_TYPE_MESSAGE;
};

template <>
struct CNrbfContract<CLogInfoItem> {
    static std::string ClassName() { return "CSLib.Utility.CLogInfoItem"; }
    static CNrbfObject Describe(const CLogInfoItem& item)
    {
        CNrbfObject object(ClassName());
        // The field names are literal text, so renaming a member in C++ leaves them unchanged. The
        // kind goes in as its 32-bit number together with the name of its enum type.
        object.AddString("m_TimeStame", item.TimeStame())
            .AddString("m_Message", item.Message())
            .AddString("m_ExtMessage", item.ExtMessage())
            .AddEnum("m_LogType", "CSLib.Utility.ELogType", static_cast<std::int32_t>(item.LogType()));
        return object;
    }
};

}  // namespace CSLib::Utility
