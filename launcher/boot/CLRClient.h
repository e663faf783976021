#pragma once

#include "engine/core/Behaviour.h"

// The routine host of the launcher phase: the update manager and the downloader start all their
// routines on it. Its object lives in the start scene.
//
//   CLRClient::Instance()->StartRoutine(GetRemoteConfig());
class CLRClient : public Engine::Cloneable<CLRClient, Engine::Behaviour> {
public:
    // Set in the creation step and never cleared by the launcher; reads null once the behaviour
    // is gone (the main scene replaced the start scene).
    static CLRClient* Instance();

protected:
    void OnCreate() override;
};
