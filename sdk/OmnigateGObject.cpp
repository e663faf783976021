/*
 * Links a scene object to the SDK bridge, starting it under the object's own name and passing
 * incoming messages on.
 */
#include "sdk/OmnigateGObject.h"

#include <memory>

#include "engine/core/SceneObject.h"
#include "sdk/AndroidCallOmnigate.h"
#include "sdk/Omnigate.h"
#include "sdk/SDKCallBack.h"

OmnigateGObject::OmnigateGObject()
{
    // Must equal OmnigateCallAndroid::methodName(), the name Init gives the Java side.
    RegisterMessage("CallBack", &OmnigateGObject::CallBack);
}

void OmnigateGObject::CallBack(const std::string& result)
{
    OmnigateV4::AndroidCallOmnigate::getInstance().CallBack(result);
}

void OmnigateGObject::Start()
{
    OmnigateV4::Omnigate::getInstance().Init(Owner().Name(), std::make_shared<OmnigateV4::SDKCallBack>());
}
