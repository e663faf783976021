#pragma once

#include <cstddef>

#include "cslib/utility/Delegate.h"
#include "engine/core/FrameStage.h"

namespace Engine {

// A frame-stage handler that is installed while at least one user needs it. The physics world
// and the cameras hold one each: the first enabled body (camera) installs it, the last one
// disabled removes it again. PlayerLoop::Reset drops every handler, but it disables every
// behaviour first, so the count is back at 0 by then and the next user installs it afresh.
//
//   StageHook m_hook{FrameStage::Drawing, Delegate<>(this, &Cameras::RenderAll)};
//   m_hook.Acquire();   // in a camera's OnEnable; Release() in its OnDisable
class StageHook {
public:
    StageHook(FrameStage stage, CSLib::Utility::Delegate<> handler) : m_stage(stage), m_handler(std::move(handler)) {}
    ~StageHook() = default;
    StageHook(const StageHook&) = delete;
    StageHook& operator=(const StageHook&) = delete;

    void Acquire();
    void Release();
    std::size_t Users() const { return m_users; }

private:
    FrameStage m_stage;
    CSLib::Utility::Delegate<> m_handler;
    std::size_t m_users = 0;
};

}  // namespace Engine
