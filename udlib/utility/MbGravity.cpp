/*
 * Passes its object's transform to a magnet, for pull in the physics step and for rotation after
 * the updates. Both paths ask Magnet(), which resolves the reference anew on each call and can
 * return null.
 */
#include "udlib/utility/MbGravity.h"

#include "engine/core/CloneMap.h"
#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/world/RigidBody.h"

namespace UDLib::Utility {

void MbGravity::RemapReferences(const Engine::CloneMap& map)
{
    map.Remap(m_mbMagnetic);
}

void MbGravity::Start()
{
    // A magnet set beforehand wins; the fallback is taken only here.
    if (!m_mbMagnetic) {
        m_mbMagnetic = MbMagnetic::MInstance();
    }
    if (auto* body = GetComponent<Engine::RigidBody>()) {
        body->SetUseGravity(false);
    } else {
        Engine::ConsoleLog::Warning("MbGravity on \"{0}\": there is no rigid body, so the magnet only turns it",
                                    Owner().Name());
    }
}

MbMagnetic* MbGravity::Magnet()
{
    MbMagnetic* magnet = m_mbMagnetic.Get();
    if (magnet == nullptr && !m_warnedNoMagnet) {
        m_warnedNoMagnet = true;
        Engine::ConsoleLog::Warning("MbGravity on \"{0}\": there is no magnet to follow", Owner().Name());
    }
    if (magnet != nullptr) {
        // Finding a magnet rearms the warning, so a later loss is reported again.
        m_warnedNoMagnet = false;
    }
    return magnet;
}

void MbGravity::FixedUpdate()
{
    MbMagnetic* magnet = Magnet();
    // Attract would otherwise warn on every physics step.
    if (magnet != nullptr && GetComponent<Engine::RigidBody>() != nullptr) {
        magnet->Attract(GetTransform());
    }
}

void MbGravity::LateUpdate()
{
    if (MbMagnetic* magnet = Magnet()) {
        magnet->AdjustRotation(GetTransform());
    }
}

}  // namespace UDLib::Utility
