/*
 * Gathers the separators, file-size and percent formats, log file names and size numbers as static
 * members of a class that cannot be instantiated.
 */
#pragma once

#include <cstdint>
#include <string>

namespace CSLib::Utility {

// Shared text constants. The format texts are composite formats (see Format.h):
//
//   Format(CConstant::STRING_FILESIZE_FORMAT_1, 1.5, 1572864)   // "1.50MB(1572864B)"
class CConstant {
public:
    static inline const std::string STRING_FOLDER_SPLIT_1 = "\\";
    static inline const std::string STRING_FOLDER_SPLIT_2 = "/";
    static inline const std::string STRING_FOLDER_SPLIT_3 = ":";
    static inline const std::string STRING_UNKNOW = "UNKNOW";
    static inline const std::string STRING_FILESIZE_FORMAT_1 = "{0:F}MB({1}B)";
    static inline const std::string STRING_FILESIZE_FORMAT_2 = "{0:F}MB";
    // F adds decimals without scaling, so pass a value already in percent: 12.5 gives "12.50%".
    static inline const std::string STRING_FILEPERCENT_FORMAT = "{0:F}%";
    static inline const std::string STRING_FILE_EXT_SPLIT = ".";
    static inline const std::string STRING_LOG_FILE = "Log";
    static inline const std::string STRING_LOG_FILE_FILTER = "Log_*.xml";
    // A double, so dividing an integer byte count by it keeps the fraction: 1572864 / NUM_ONE_MB
    // is 1.5, not 1.
    static constexpr double NUM_ONE_MB = 1048576.0;
    static constexpr std::int64_t FILE_MAX_PART = 65536;
    static inline const std::string INFO_COLON = ":";
    static inline const std::string INFO_RETURN = "\r\n";

    CConstant() = delete;
};

}  // namespace CSLib::Utility
