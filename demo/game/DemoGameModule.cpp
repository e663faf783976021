// The sample game's hot-update module: the player loads it from the downloaded, decrypted and
// verified bytes and its scenes create these types by name.
#include "DemoLoadingScreen.h"
#include "DemoMainScene.h"
#include "engine/core/Transform.h"
#include "engine/module/ModuleContext.h"
#include "engine/ui/UiText.h"
#include "udlib/ui/CPageVerticalLoopScrollRect.h"

namespace {

bool Register(Engine::ModuleContext& context)
{
    context.Components()
        .Register<DemoMainScene>("DemoMainScene")
        .Field("status", &DemoMainScene::status)
        .Field("list", &DemoMainScene::list)
        .Field("entries", &DemoMainScene::entries)
        .Field("pages", &DemoMainScene::pages)
        .Field("quitAfterFrames", &DemoMainScene::quitAfterFrames)
        .Field("tickSeconds", &DemoMainScene::tickSeconds)
        .Field("maxRows", &DemoMainScene::maxRows)
        .Field("entryCount", &DemoMainScene::entryCount)
        .Field("pageCount", &DemoMainScene::pageCount);
    context.Components().Register<DemoLoadingScreen>("DemoLoadingScreen").Field("label", &DemoLoadingScreen::label);
    return true;
}

}  // namespace

PELAGO_MODULE(Register)
