#pragma once

#include <string>

#include "engine/core/Behaviour.h"
#include "engine/host/MessageReceiver.h"

// The scene object that receives the platform SDK's callback messages: its object's name is the
// receiver named to the Java side. Before its first frame it initialises the bridge with a new
// SDKCallBack (unless the game registered its own handler first, which then stays).
//
//   Engine::SceneObject::Create("OmnigateGObject").AddComponent<OmnigateGObject>();
class OmnigateGObject : public Engine::Cloneable<OmnigateGObject, Engine::Behaviour>, public Engine::MessageReceiver {
public:
    OmnigateGObject();

    // The message method "CallBack": hands the text to the dispatcher.
    void CallBack(const std::string& result);

protected:
    void Start() override;
};
