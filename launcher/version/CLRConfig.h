#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "launcher/version/CLRAppConfigData.h"

class CLRJsonData;

// The version-control configuration: the remote record (fetched at every start) and the local
// record (P/"AppConfig.txt", what this installation has brought up to date), their two document
// forms, and the local file written back.
//
//   if (!CLRConfig::ParseLocalAppConfig(fileText)) { /* empty or malformed: starts empty */ }
//   CLRConfig::LocalAppConfigData().CSVersion = CLRConfig::RemoteAppConfigData->CSVersion;
//   CLRConfig::RefreshLocalAppConfig();
//
// Documents from outside may be empty, truncated, not UTF-8 or hostile. The parsers never throw:
// a document that is not JSON, is not an object, or lacks a required key gives false (or no
// record) with an error line naming the reason. ParseLocalAppConfig answers false both for an
// empty text and for a malformed document; a caller that must tell them apart (to delete a
// malformed file) checks whether the text was empty.
class CLRConfig {
public:
    CLRConfig() = delete;

    // Absent until a remote document has been parsed.
    static inline std::optional<CLRAppConfigData> RemoteAppConfigData;

    // Reading creates an empty record when none is held, so readers never see it absent.
    static CLRAppConfigData& LocalAppConfigData();
    static void SetLocalAppConfigData(std::optional<CLRAppConfigData> value);
    // The held local record's LuaVersion / ABVersion, empty when none is held (creates nothing).
    static std::string LocalVersion();
    static std::string LocalABVersion();

    // The remote record from a parsed document (the update manager's path). A null pointer or a JSON
    // null document gives false and leaves RemoteAppConfigData as it was. Otherwise the
    // new record replaces RemoteAppConfigData before it is filled, so a failure leaves the part
    // read so far in place. Also sets CLRConsts serverCdn, serverCdn2 ("HotUpdateUrl"),
    // serverListUrl, noticeUrl and downloadWhilePlay ("Extra").
    static bool ParseRemoteAppConfig(const CLRJsonData* jsonData);
    // The remote record from a document text, read with the local-document parser.
    static bool ParseRemoteAppConfig(std::optional<std::string_view> appConfigStr);
    static bool ParseLocalAppConfig(std::optional<std::string_view> appConfigStr);
    // The local-document parser: absent for an empty or absent text and for a malformed document;
    // an empty record for a text that holds no value (blank, or JSON null).
    static std::optional<CLRAppConfigData> ParseAppConfig(std::optional<std::string_view> appConfigStr);

    // Writes the local record (created empty if none is held) to CLRConsts::PersistAppConfigPath()
    // as UTF-8 JSON without a byte-order mark. The file is replaced atomically (a temporary file
    // in the same folder, then a rename), so a reader or a crash never sees half a file. False
    // when the path is empty or the write fails (logged); the old file then stays as it was.
    static bool RefreshLocalAppConfig();
    // The document text RefreshLocalAppConfig writes: all eighteen fields under their names.
    static std::string ToJsonText(const CLRAppConfigData& data);

    // CLRData::GameVersionStr + "." + CSVersion + "." + LuaVersion + "." + ABVersion of the local
    // record, e.g. "1.2.0.35.8.120".
    static std::string GetVersionString();
    // Review mode is on and the remote OverrideOpGameId is exactly four decimal digits.
    static bool IsReviewModeProcess();

    // Drops both records.
    static void Reset();

private:
    static bool IsReviewMode();
    static bool TryParseOverrideOpGameID(std::string& result);

    static inline std::optional<CLRAppConfigData> m_LocalAppConfigData;
};
