#include "engine/core/StageHook.h"

#include "engine/core/PlayerLoop.h"

namespace Engine {

void StageHook::Acquire()
{
    if (m_users++ == 0) {
        // Removing first keeps a single copy even if an earlier one survived somehow.
        PlayerLoop::Instance().RemoveStageHandler(m_stage, m_handler);
        PlayerLoop::Instance().AddStageHandler(m_stage, m_handler);
    }
}

void StageHook::Release()
{
    if (m_users == 0) {
        return;
    }
    if (--m_users == 0) {
        PlayerLoop::Instance().RemoveStageHandler(m_stage, m_handler);
    }
}

}  // namespace Engine
