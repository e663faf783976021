/*
 * Keeps the chosen download root in s_SelectedCDN, where empty means that nothing is chosen yet,
 * and switches it between the two configured lines. It also formats sizes for display.
 */
#include "launcher/CLRUpdateMgr.h"

#include "cslib/utility/Format.h"
#include "engine/host/ConsoleLog.h"
#include "engine/storage/StoredSettings.h"
#include "launcher/CLRConsts.h"

std::string CLRUpdateMgr::GetRemoteRoot()
{
    if (s_SelectedCDN.empty()) {
        s_SelectedCDN = CLRConsts::serverCdn();
    }
    return s_SelectedCDN;
}

void CLRUpdateMgr::ChangeCDN()
{
    Engine::StoredSettings& settings = Engine::StoredSettings::Shared();
    if (s_SelectedCDN == CLRConsts::serverCdn()) {
        Engine::ConsoleLog::Info("热更新> 更新开始， 线路2");
        settings.SetInt(kConfirmDownloadKey, 2);
        s_SelectedCDN = CLRConsts::serverCdn2();
    } else {
        Engine::ConsoleLog::Info("热更新> 更新开始， 线路1");
        settings.SetInt(kConfirmDownloadKey, 1);
        s_SelectedCDN = CLRConsts::serverCdn();
    }
    settings.Save();
}

std::string CLRUpdateMgr::GetDisplaySizeStr(float size)
{
    // Exactly 1048576 bytes still shows as "1024.0KB"; 1572864 shows as "1.5MB".
    if (size > 1048576.0f) {
        return CSLib::Utility::Format("{0:f1}MB", size / 1048576.0f);
    }
    return CSLib::Utility::Format("{0:f1}KB", size / 1024.0f);
}

void CLRUpdateMgr::ResetState()
{
    totalSize = 0;
    clrSize = 0;
    abSize = 0;
    audioSize = 0;
    tableSize = 0;
    s_SelectedCDN.clear();
}
