#pragma once

#include "cslib/utility/CSingleton.h"

namespace OmnigateV4 {

// The iOS side of the platform SDK. There is no path to the SDK on iOS: this holder has no
// operations, and on iOS (as on every platform but Android) OmnigateCallAndroid has no adapter
// object, so every call is silent and the typed calls answer 0, false, 0.0 or "".
class OmnigateCallIOS : public CSLib::Utility::CSingleton<OmnigateCallIOS> {
public:
    static OmnigateCallIOS& getInstance() { return Instance(); }

private:
    friend class CSLib::Utility::CSingleton<OmnigateCallIOS>;
    OmnigateCallIOS() = default;
};

}  // namespace OmnigateV4
