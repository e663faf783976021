#include "launcher/boot/CLRClient.h"

#include "engine/core/ObjectRef.h"

namespace {
// A reference, not a raw pointer: after the start scene is unloaded the instance reads absent
// instead of dangling.
Engine::ObjectRef<CLRClient>& InstanceRef()
{
    static Engine::ObjectRef<CLRClient> instance;
    return instance;
}
}  // namespace

CLRClient* CLRClient::Instance()
{
    return InstanceRef().Get();
}

void CLRClient::OnCreate()
{
    InstanceRef() = Engine::ObjectRef<CLRClient>(this);
}
