/*
 * Keeps the loading flow's Chinese texts and progress marks in one place as constants. The wording
 * plays an update as the servicing of a train: components stand for packages and asset data, the
 * timetable for the server list, the tracks for Lua code and the station broadcast for audio.
 * Placeholders are filled by position, so a reworded text must keep their numbers and meaning for
 * the code that formats it. Being static inline, each text is one object shared by all files that
 * include the header.
 */
#pragma once

#include <string>

// The user-facing texts of the loading screen and its dialogs, and four progress fractions; the
// game code reads the ones the launcher itself never shows. "\n" is a line break, the color and
// size tags are rich-text markup, {0} {1} {2} are composite-format placeholders.
//
//   LoadingUI::Instance()->SetTip(CLRUpdateString::APP_PACKAGE_CHECKING_START);
//   std::string msg = CSLib::Utility::Format(CLRUpdateString::APP_NO_ENOUGH_SPACE, {sizeText});
class CLRUpdateString {
public:
    CLRUpdateString() = delete;

    static inline const std::string APP_PACKAGE_CHECKING_START = "开始对蜥蜴列车进行启动检查......";
    static inline const std::string APP_PACKAGE_CHECKING_FINISH = "蜥蜴列车检查完毕";
    static inline const std::string APP_CONFIG_CHECK_START = "开始检查是否需要新的列车组件......";
    static inline const std::string APP_CONFIG_CHECK_FINISH = "列车组件安装完毕";
    static inline const std::string APP_CHECK_UPDATE = "检查是否需要新的列车组件......";
    static inline const std::string APP_REPLACE_INSTALL_MSG = "需要更新列车组件并覆盖安装";
    static inline const std::string APP_APK_DOWNLOADING = "下载最新的列车组件数据......";
    // {0} takes the component size with its unit, as the text adds none. The last line, in another
    // colour, recommends downloading over Wi-Fi.
    static inline const std::string APP_APK_DOWNLOADING_COMMON_MSG =
        "<color=#4D3921><size=26>需要更新列车组件</size></color>\n<color=#4D3921><size=20>组件大小{0}</size></color>\n"
        "<color=#A2290A><size=20>建议在WIFI环境下下载</size></color>";
    static inline const std::string APP_APK_UPDATE_ALERT = "需要下载新的安装包，并重新安装游戏";
    static inline const std::string APP_GET_SERVER_LIST = "获取列车时刻表......";
    static inline const std::string APP_GET_SERVER_LIST_RETRY = "努力获取列车时刻表中......";
    static inline const std::string APP_GET_SERVER_LIST_FAIL = "获取列车时刻表失败";
    static inline const std::string APP_PARSE_SERVER_LIST_FAIL = "列车时刻表解析失败";
    static inline const std::string APP_LUA_CHECKUPDATE = "检修列车轨道......";
    // The same wording as the download failure below, so only the constant's name tells the two
    // cases apart.
    static inline const std::string APP_LUA_DECOMPRESS_FAIL = "列车轨道检修失败，请重试";
    static inline const std::string APP_LUA_DOWNLOAD_FAIL = "列车轨道检修失败，请重试";
    static inline const std::string APP_LUA_DOWNLOAD_FINISH = "列车轨道检修完成";
    static inline const std::string APP_AB_UPDATING_START = "列车组件数据更新......";
    // {0} is the part done and {1} the whole: 3 and 10 read "3/10".
    static inline const std::string APP_AB_UPDATING = "列车组件数据更新中{0}/{1}";
    // "/S" is already in the text, so {2} is an amount with its unit only: "1.5MB" reads
    // "(1.5MB/S)".
    static inline const std::string APP_AB_UPDATING_WITH_SPD = "列车组件数据更新中{0}/{1}  ({2}/S)";
    static inline const std::string APP_AB_UPDATING_FINISH = "列车组件数据更新完毕";
    static inline const std::string APP_AUDIO_UPDATING = "车站广播频道更新中{0}/{1}";
    // Takes the same three arguments in the same order as the component text with speed.
    static inline const std::string APP_AUDIO_UPDATING_WITH_SPD = "车站广播频道更新中{0}/{1}  ({2}/S)";
    static inline const std::string APP_PREPARE_ENTER = "列车即将发车";
    static inline const std::string APP_PREPARE = "列车准备中";
    // The closing size tag is split between two literals, "</" and "size>". The compiler joins
    // neighbouring literals, so the tag comes out whole only while nothing stands between them.
    static inline const std::string APP_DOWNLOAD_COMMON_MSG =
        "<color=#4D3921><size=26>发现新版本，请立即更新</size></color>\n\n<color=#4D3921><size=20>资源大小：{0}</"
        "size></color>\n"
        "<color=#A2290A><size=20>请在WIFI环境下下载</size></color>";
    static inline const std::string APP_DOWNLOAD_NO_NETWORK = "无网络连接，请检查手机的网络设置";
    // Ends in a question, whether to go on downloading over mobile data, so it needs a dialog that
    // offers both answers.
    static inline const std::string APP_DOWNLOAD_DATA_NETWORK =
        "您的设备已切回移动网络，建议在WIFI环境下下载，确认继续下载吗？";
    static inline const std::string APP_DOWNLOAD_BTN_CANCEL = "取消";
    static inline const std::string APP_DOWNLOAD_BTN_OK = "确认";
    static inline const std::string APP_DOWNLOAD_BTN_DOWNLOAD = "下载";
    static inline const std::string APP_DOWNLOAD_BTN_CONTINUE = "继续";
    static inline const std::string APP_DOWNLOAD_TITLE_ALERT = "系统提示";
    static inline const std::string APP_DOWNLOAD_COMMON_ERROR = "无法与蜥蜴列车站取得联系，请重新尝试";
    // Differs from the common error above only by the added word for "centre", so the two are
    // easily mistaken for each other on screen.
    static inline const std::string APP_DOWNLOAD_CONFIG_ERROR = "无法与蜥蜴列车站中心取得联系，请重新尝试";
    // The server's manifest of the hot-update files arrived but does not read.
    static inline const std::string APP_DOWNLOAD_MANIFEST_ERROR = "列车资源清单解析失败，请重新尝试";
    static inline const std::string APP_SERVER_LIST_ERROR = "无法获取列车时刻表，请检查您的手机网络";
    // Tells the user that a restart switches to the internal network, for the next start only.
    static inline const std::string APP_DEBUG_MODE_SWITCH_MSG = "重启会切换到内网模式，只有下次启动生效哦";
    static inline const std::string APP_DOWNLOAD_RETRY = "列车资源下载失败，请重新尝试";
    static inline const std::string APP_DOWNLOAD_BTN_QUIT = "退出";
    static inline const std::string APP_DOWNLOAD_BTN_RETRY = "重试";
    static inline const std::string APP_DOWNLOAD_CDN_1 = "列车1号线";
    static inline const std::string APP_DOWNLOAD_CDN_2 = "列车2号线";
    static inline const std::string APP_ANIMATION_LOAD = "动画读取中";
    // The two review mode texts speak plainly of the game and leave out the train theme.
    static inline const std::string APP_REVIEW_MODE_INIT = "游戏初始化中...";
    static inline const std::string APP_REVIEW_MODE_ENTER = "正在进入游戏...";
    static inline const std::string APP_NOT_SUPPORTED_DEVICES = "您的设备不支持游戏，请更新设备后重试";
    // {0} is the size of the update, not the space that is free; it is shown in red.
    static inline const std::string APP_NO_ENOUGH_SPACE =
        "<size=26>更新资源大小：<color=#FF0000>{0}</color> "
        "\n您的设备可用存储空间不足\n为了游戏正常运行，请清理后重试</size>";

    // Progress fractions for the game code's loading steps.
    static constexpr float APP_PROGRESS_UNZIP = 0.2f;
    // The four fractions rise from 0.2 over 0.4 and 0.7 to 1.0, so a bar that follows them in the
    // order declared does not run backwards.
    static constexpr float APP_PROGRESS_LOAD_APPCONFIG = 0.4f;
    static constexpr float APP_PROGRESS_CHECK_PACKAGE = 0.7f;
    static constexpr float APP_PROGRESS_FETCH_SERVER_LIST = 1.0f;
};
