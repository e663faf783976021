#pragma once

#include <string>

#include "engine/core/Behaviour.h"

namespace UDLib::Utility {

// The loading screen of the loading scene, as the loading-scene switch sees it: CLoadingScene
// hands it the tip chosen for the switch and the progress in whole percent. A concrete screen
// derives through Cloneable and is registered by its module:
//
//   class MyLoadingScreen : public Engine::Cloneable<MyLoadingScreen, UDLib::Utility::CLoadingUpdate> {
//       void UpdateLoadingTip(const std::string& strTip) override;  void UpdateLoadingValue(int iProgress) override;
//   };
class CLoadingUpdate : public Engine::Behaviour {
public:
    virtual void UpdateLoadingTip(const std::string& strTip) = 0;
    // 0 to 100, rising one whole percent at a time.
    virtual void UpdateLoadingValue(int iProgress) = 0;

protected:
    CLoadingUpdate() = default;
    CLoadingUpdate(const CLoadingUpdate& other) = default;
};

}  // namespace UDLib::Utility
