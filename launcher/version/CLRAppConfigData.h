#pragma once

#include <string>

// One version-control configuration record: what is current of each content kind and where it is
// downloaded from. The remote and the local configuration are both parsed into it (CLRConfig).
struct CLRAppConfigData {
    std::string CSVersion;  // version of the hot-update assembly set; its remote folder name
    std::string CSMD5;      // digest label of that set, compared as text
    std::string APPDownloadUrl;
    std::string OverrideOpGameId;  // operator game id for review mode
    std::string LuaVersion;
    std::string LuaMD5;
    std::string ABVersion;
    std::string ABMD5;
    std::string AudioVersion;
    std::string AudioMD5;
    std::string TableVersion;
    std::string TableMD5;
    std::string AudioInterVersion;  // written to the local file, never read from a document
    std::string AudioInterMD5;      // written to the local file, never read from a document
    std::string AppRange;
    bool IsCrypto = false;
    bool IsReviewMode = false;
    std::string Extra;  // text form of the document's "Extra" value

    bool operator==(const CLRAppConfigData&) const = default;
};
