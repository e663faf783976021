/*
 * Reads version-control documents into CLRAppConfigData records, keeps one remote and one local
 * record, and writes the local one back to disk. Text goes through ParseAppConfig and FillLocal; a
 * remote document that is already parsed goes through FillRemote, which also sets the download
 * roots and service addresses in CLRConsts. The version string and the review-mode queries read
 * the stored records, so their answers depend on what was parsed before. Inside the file a bad
 * document travels as an exception; the parse methods turn it into a log line and a failed result.
 */
#include "launcher/version/CLRConfig.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "cslib/utility/AtomicFile.h"
#include "cslib/utility/Convert.h"
#include "cslib/utility/Value.h"
#include "launcher/boot/CLRConsts.h"
#include "launcher/boot/CLRLog.h"
#include "launcher/manifest/CLRText.h"
#include "launcher/version/CLRData.h"
#include "launcher/version/CLRJsonData.h"
#include "launcher/version/CLRJsonDataImpl.h"

namespace {

using nlohmann::json;

// Without arguments the launcher log takes the text as it is, braces and all.
void LogError(const std::string& text)
{
    CLRLog::Error(clrLogType::AA_Other, text);
}

// A document that cannot be read as a configuration. Thrown and caught inside this file only.
struct MalformedDocument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string JsonText(const json& value)
{
    // The replace handler writes U+FFFD for ill-formed UTF-8, where the default handler would
    // throw an exception that the callers here do not catch.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A value's text form: a string's characters, a number's decimal text, "True"/"False", and the
// compact JSON of an array or object; trimmed. Absent for null.
std::optional<std::string> TextForm(const json& value)
{
    std::string text;
    switch (value.type()) {
    case json::value_t::null:
    case json::value_t::discarded:
        return std::nullopt;
    case json::value_t::string:
        text = value.get_ref<const std::string&>();
        break;
    case json::value_t::boolean:
        text = value.get<bool>() ? "True" : "False";
        break;
    case json::value_t::number_integer:
        text = std::to_string(value.get<std::int64_t>());
        break;
    case json::value_t::number_unsigned:
        text = std::to_string(value.get<std::uint64_t>());
        break;
    case json::value_t::number_float:
        // std::to_string with its six fixed decimals would turn 1.5 into "1.500000", so the number
        // takes the text form of Value instead.
        text = CSLib::Utility::Value(value.get<double>()).ToString();
        break;
    default:
        text = JsonText(value);
        break;
    }
    return CLRText::Trim(text);
}

bool ParseBool(const std::string& text)
{
    // Text for which ToBool has no value counts as false, so an unreadable flag does not fail the
    // document.
    return CSLib::Utility::Convert::ToBool(text).value_or(false);
}

// Keys are looked up in an object; "absent" is a missing key or JSON null.
const json* Find(const json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::string Required(const json& object, const char* key)
{
    const json* value = Find(object, key);
    if (!value) {
        throw MalformedDocument(std::string("版控加载> AppConfig 缺少必需的键 \"") + key + "\"");
    }
    // TextForm has a result here because Find has already turned null into a missing key. Presence
    // is all that is required: an empty string passes and yields empty text.
    return *TextForm(*value);
}

std::string Optional(const json& object, const char* key)
{
    const json* value = Find(object, key);
    return value ? *TextForm(*value) : std::string();
}

// Leaves CLRConsts alone. Unlike FillRemote it lets APPDownloadUrl be absent and takes an Extra of
// any JSON type, so it can read back what ToJsonText writes, where Extra is a string.
void FillLocal(const json& document, CLRAppConfigData& record)
{
    record.AppRange = Required(document, "AppRange");
    record.CSVersion = Required(document, "CSVersion");
    record.CSMD5 = Required(document, "CSMD5");
    record.APPDownloadUrl = Optional(document, "APPDownloadUrl");
    record.OverrideOpGameId = Required(document, "OverrideOpGameId");
    record.LuaVersion = Required(document, "LuaVersion");
    record.LuaMD5 = Required(document, "LuaMD5");
    record.ABVersion = Required(document, "ABVersion");
    record.ABMD5 = Required(document, "ABMD5");
    record.AudioVersion = Required(document, "AudioVersion");
    record.AudioMD5 = Required(document, "AudioMD5");
    record.TableVersion = Optional(document, "TableVersion");
    record.TableMD5 = Optional(document, "TableMD5");
    record.IsReviewMode = ParseBool(Required(document, "IsReviewMode"));
    record.IsCrypto = ParseBool(Optional(document, "IsCrypto"));
    record.Extra = Optional(document, "Extra");
}

// In the order of the remote document's keys, so a failure leaves what came before it in place.
void FillRemote(const json& document, CLRAppConfigData& record)
{
    record.AppRange = Required(document, "AppRange");
    record.CSVersion = Required(document, "CSVersion");
    record.CSMD5 = Required(document, "CSMD5");
    record.APPDownloadUrl = Required(document, "APPDownloadUrl");
    record.OverrideOpGameId = Required(document, "OverrideOpGameId");
    record.LuaVersion = Required(document, "LuaVersion");
    record.LuaMD5 = Required(document, "LuaMD5");
    record.ABVersion = Required(document, "ABVersion");
    record.ABMD5 = Required(document, "ABMD5");
    record.AudioVersion = Required(document, "AudioVersion");
    record.AudioMD5 = Required(document, "AudioMD5");
    record.TableVersion = Optional(document, "TableVersion");
    record.TableMD5 = Optional(document, "TableMD5");
    record.IsReviewMode = ParseBool(Required(document, "IsReviewMode"));
    record.IsCrypto = ParseBool(Optional(document, "IsCrypto"));
    if (const json* extra = Find(document, "Extra")) {
        if (!extra->is_object()) {
            throw MalformedDocument("版控加载> AppConfig 的 \"Extra\" 必须是 JSON 对象");
        }
        record.Extra = *TextForm(*extra);
        if (const json* downloadWhilePlay = Find(*extra, "downloadWhilePlay")) {
            // Set at once, so the flag keeps its new value even when a later key fails. Without
            // the key the former value stays.
            CLRConsts::downloadWhilePlay = ParseBool(*TextForm(*downloadWhilePlay));
        }
    }
    const json* roots = Find(document, "HotUpdateUrl");
    if (!roots) {
        throw MalformedDocument("版控加载> AppConfig 缺少必需的键 \"HotUpdateUrl\"");
    }
    // Only texts name hosts: a number, a boolean or an object would become a root as its JSON text.
    if (!roots->is_array() || roots->empty() || !(*roots)[0].is_string() ||
        (roots->size() > 1 && !(*roots)[1].is_string())) {
        throw MalformedDocument("版控加载> AppConfig 的 \"HotUpdateUrl\" 必须是非空的文本数组");
    }
    const std::string line1 = *TextForm((*roots)[0]);
    // A single root serves as both lines: ["A"] gives A and A, ["A","B"] gives A and B. Entries
    // after the second are not looked at.
    const std::string line2 = roots->size() > 1 ? *TextForm((*roots)[1]) : line1;
    // Both addresses are read before the first assignment below, so a missing one throws while the
    // four CLRConsts texts still hold their former values.
    const std::string serverListUrl = Required(document, "GetServerListUrl");
    const std::string noticeUrl = Required(document, "GetNoticeUrl");
    CLRConsts::serverCdn() = line1;
    CLRConsts::serverCdn2() = line2;
    CLRConsts::serverListUrl() = serverListUrl;
    CLRConsts::noticeUrl() = noticeUrl;
}

}  // namespace

// Creates an empty record on first use, so a set m_LocalAppConfigData does not prove that a
// document was parsed. The reference ends when the record is dropped, by Reset or by storing
// std::nullopt.
CLRAppConfigData& CLRConfig::LocalAppConfigData()
{
    if (!m_LocalAppConfigData) {
        m_LocalAppConfigData.emplace();
    }
    return *m_LocalAppConfigData;
}

void CLRConfig::SetLocalAppConfigData(std::optional<CLRAppConfigData> value)
{
    m_LocalAppConfigData = std::move(value);
}

std::string CLRConfig::LocalVersion()
{
    // Reads the optional directly, because going through LocalAppConfigData would create a record
    // just by asking for the version.
    return m_LocalAppConfigData ? m_LocalAppConfigData->LuaVersion : std::string();
}
std::string CLRConfig::LocalABVersion()
{
    return m_LocalAppConfigData ? m_LocalAppConfigData->ABVersion : std::string();
}

// Tells two kinds of useless input apart. Absent or zero-length text, broken JSON, a value that is
// not an object and a missing required key give std::nullopt. Text of white space alone and JSON
// null give a record with default fields, which the callers count as success: "" fails, "  " does
// not.
std::optional<CLRAppConfigData> CLRConfig::ParseAppConfig(std::optional<std::string_view> appConfigStr)
{
    if (!appConfigStr || appConfigStr->empty()) {
        LogError("appConfigStr为空， 无法解析");
        return std::nullopt;
    }
    CLRAppConfigData record;
    if (CLRText::Trim(CLRText::FromOutside(*appConfigStr)).empty()) {
        LogError("读取本地版本控制AppConfig.json文件出错");
        return record;
    }
    const std::optional<CLRJsonData> document = CLRJsonData::Parse(*appConfigStr);
    if (!document) {
        LogError("版控加载> AppConfig 不是有效的 JSON 文档");
        return std::nullopt;
    }
    // Refers into document, which therefore has to live until FillLocal is done.
    const json& root = document->impl().json;
    if (root.is_null()) {
        LogError("读取本地版本控制AppConfig.json文件出错");
        return record;
    }
    if (!root.is_object()) {
        LogError("版控加载> AppConfig 不是 JSON 对象");
        return std::nullopt;
    }
    try {
        FillLocal(root, record);
    } catch (const MalformedDocument& error) {
        LogError(error.what());
        // The partly filled record is given up here, so a caller of this method sees a complete
        // record or none.
        return std::nullopt;
    }
    return record;
}

bool CLRConfig::ParseLocalAppConfig(std::optional<std::string_view> appConfigStr)
{
    // The stored record is replaced on failure too: after a false there is no local record, and
    // LocalVersion answers empty text.
    m_LocalAppConfigData = ParseAppConfig(appConfigStr);
    if (!m_LocalAppConfigData) {
        LogError("读取本地版本控制AppConfig.json文件出错");
        return false;
    }
    return true;
}

bool CLRConfig::ParseRemoteAppConfig(const CLRJsonData* jsonData)
{
    // A document that is JSON null carries no configuration, the same as none at all.
    if (!jsonData || jsonData->IsNull()) {
        LogError("从文件服务器取得的版本控制AppConfig.json文件为空");
        return false;
    }
    // The record is in place before it is filled. A false from here on leaves it holding the keys
    // read before the failure, while the early false above keeps the former record.
    CLRAppConfigData& record = RemoteAppConfigData.emplace();
    const json& root = jsonData->impl().json;
    if (!root.is_object()) {
        LogError("版控加载> AppConfig 不是 JSON 对象");
        return false;
    }
    try {
        FillRemote(root, record);
    } catch (const MalformedDocument& error) {
        LogError(error.what());
        return false;
    }
    return true;
}

// Shares ParseAppConfig with the local file, so HotUpdateUrl and the two service addresses are not
// asked for and CLRConsts stays as it is. A failure leaves no remote record.
bool CLRConfig::ParseRemoteAppConfig(std::optional<std::string_view> appConfigStr)
{
    RemoteAppConfigData = ParseAppConfig(appConfigStr);
    if (!RemoteAppConfigData) {
        LogError("从文件服务器取得的版本控制AppConfig.json文件出错");
        return false;
    }
    return true;
}

std::string CLRConfig::ToJsonText(const CLRAppConfigData& data)
{
    // ordered_json keeps the keys in the order they are added below; nlohmann::json would sort
    // them by name.
    nlohmann::ordered_json document;
    document["CSVersion"] = data.CSVersion;
    document["CSMD5"] = data.CSMD5;
    document["APPDownloadUrl"] = data.APPDownloadUrl;
    document["OverrideOpGameId"] = data.OverrideOpGameId;
    document["LuaVersion"] = data.LuaVersion;
    document["LuaMD5"] = data.LuaMD5;
    document["ABVersion"] = data.ABVersion;
    document["ABMD5"] = data.ABMD5;
    document["AudioVersion"] = data.AudioVersion;
    document["AudioMD5"] = data.AudioMD5;
    document["TableVersion"] = data.TableVersion;
    document["TableMD5"] = data.TableMD5;
    document["AudioInterVersion"] = data.AudioInterVersion;
    document["AudioInterMD5"] = data.AudioInterMD5;
    document["AppRange"] = data.AppRange;
    document["IsCrypto"] = data.IsCrypto;
    document["IsReviewMode"] = data.IsReviewMode;
    // Already text at this point, so an object is written as a quoted string, and FillLocal reads
    // the same text back from it.
    document["Extra"] = data.Extra;
    return document.dump(4, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool CLRConfig::RefreshLocalAppConfig()
{
    // Without a local record this creates one and writes its empty texts; the keys are then
    // present, which is enough for Required at the next read.
    const std::string text = ToJsonText(LocalAppConfigData());
    const std::string& path = CLRConsts::PersistAppConfigPath();
    if (path.empty()) {
        // Nothing is written and nothing is logged when there is no path.
        return false;
    }
    std::string whyNot;
    if (!CSLib::Utility::AtomicFile::Replace(path, text, whyNot)) {
        LogError("版控加载> 写入本地版控文件失败：" + whyNot);
        return false;
    }
    return true;
}

std::string CLRConfig::GetVersionString()
{
    const CLRAppConfigData& local = LocalAppConfigData();
    // With GameVersionStr "1.2" and the versions 3, 4 and 5 this gives "1.2.3.4.5"; an empty
    // record gives "1.2...".
    return CLRData::GameVersionStr + "." + local.CSVersion + "." + local.LuaVersion + "." + local.ABVersion;
}

bool CLRConfig::TryParseOverrideOpGameID(std::string& result)
{
    // Assigned before the checks, so after a false result may hold an id of the wrong form. "0123"
    // passes; "123" and "12a4" do not.
    result = RemoteAppConfigData ? RemoteAppConfigData->OverrideOpGameId : std::string();
    if (result.size() != 4) {
        return false;
    }
    for (const char c : result) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

bool CLRConfig::IsReviewMode()
{
    return RemoteAppConfigData && RemoteAppConfigData->IsReviewMode;
}

bool CLRConfig::IsReviewModeProcess()
{
    std::string overrideOpGameId;
    // The review flag alone is not enough: with an empty or malformed operator game id the answer
    // is false.
    return IsReviewMode() && TryParseOverrideOpGameID(overrideOpGameId);
}

// Drops both records, but the CLRConsts values set by FillRemote stay.
void CLRConfig::Reset()
{
    RemoteAppConfigData.reset();
    m_LocalAppConfigData.reset();
}
