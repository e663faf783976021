#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiRect.h"
#include "engine/ui/UiText.h"
#include "launcher/boot/CLRClient.h"
#include "launcher/boot/LoadDll.h"
#include "launcher/boot/LoadingUI.h"

namespace {

// The start scene's document names the launcher's behaviours as soon as the library is loaded;
// every editor-set field of the loading screen goes by its own name.
const bool kRegistered = [] {
    Engine::ComponentRegistry& registry = Engine::ComponentRegistry::Instance();
    registry.Register<CLRClient>("CLRClient");
    registry.Register<LoadDll>("LoadDll");
    registry.Register<LoadingUI>("LoadingUI")
        .Field("logo_CN", &LoadingUI::logo_CN)
        .Field("logo_TW", &LoadingUI::logo_TW)
        .Field("logo", &LoadingUI::logo)
        .Field("uiTip", &LoadingUI::uiTip)
        .Field("uiProgressBar", &LoadingUI::uiProgressBar)
        .Field("uiProgressTip", &LoadingUI::uiProgressTip)
        .Field("effTrain", &LoadingUI::effTrain)
        .Field("comfirmDialog", &LoadingUI::comfirmDialog)
        .Field("progressGroup", &LoadingUI::progressGroup)
        .Field("confirmMsg", &LoadingUI::confirmMsg)
        .Field("titleMsg", &LoadingUI::titleMsg)
        .Field("btnOKMsg", &LoadingUI::btnOKMsg)
        .Field("btnCancelMsg", &LoadingUI::btnCancelMsg)
        .Field("txtVersion", &LoadingUI::txtVersion)
        .Field("splash", &LoadingUI::splash);
    return true;
}();

}  // namespace
