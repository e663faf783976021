#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "udlib/utility/MbMagnetic.h"

namespace Engine {
class CloneMap;
}

namespace UDLib::Utility {

// A body that follows a magnet instead of the world's gravity: at its start it takes the most
// recent magnet when none is set and switches its rigid body's own gravity off; every physics
// step the magnet pulls it, and after every frame's updates the magnet turns it upright.
//
//   ship.AddComponent<Engine::RigidBody>();
//   ship.AddComponent<UDLib::Utility::MbGravity>().SetMagnetic(&planet);
class MbGravity : public Engine::Cloneable<MbGravity, Engine::Behaviour> {
public:
    // The magnet this body follows (set in the scene document, or through SetMagnetic).
    Engine::ObjectRef<MbMagnetic> m_mbMagnetic;

    void SetMagnetic(MbMagnetic* magnetic) { m_mbMagnetic = magnetic; }

    void RemapReferences(const Engine::CloneMap& map) override;

protected:
    void Start() override;
    void FixedUpdate() override;
    void LateUpdate() override;

private:
    // The magnet to follow; null (said once in a warning) when there is none.
    MbMagnetic* Magnet();

    bool m_warnedNoMagnet = false;
};

}  // namespace UDLib::Utility
