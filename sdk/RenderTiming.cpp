/*
 * Manages a pair of command buffers on the main camera and the life cycle of the probe that owns
 * them. Creation leaves the probe disabled; enabling it checks for support, registers the debug
 * callback once and starts a routine that waits on frame ends. CreateCmd attaches the buffers and
 * records where they went, and RemoveBuffers uses that record to take them off. With the null
 * timing functions here, enabling stops at the support check.
 */
#include "sdk/RenderTiming.h"

#include <limits>

#include "engine/core/ConsoleLog.h"
#include "engine/core/SceneObject.h"

Engine::ObjectRef<RenderTiming> RenderTiming::m_instance;

// Only the settings are copied. The initialised flag, first flag and attachment record start at
// their defaults, so a copy never detaches buffers that belong to the original.
RenderTiming::RenderTiming(const RenderTiming& other)
    : Cloneable(other),
      m_logTiming(other.m_logTiming),
      m_cameraEventStart(other.m_cameraEventStart),
      m_cameraEventEnd(other.m_cameraEventEnd)
{
    // The copy's buffers are its own, made by its own CreateCmd.
}

RenderTiming::~RenderTiming() = default;

RenderTiming* RenderTiming::instance()
{
    return m_instance.Get();
}

bool RenderTiming::isSupported() const
{
    return GetStartTimingFunc() != nullptr;
}

// NaN compares unequal even to itself, so callers must test the result with std::isnan rather than
// ==.
float RenderTiming::deltaTime() const
{
    return std::numeric_limits<float>::quiet_NaN();
}

float RenderTiming::GetTiming(int /*eventID*/) const
{
    return std::numeric_limits<float>::quiet_NaN();
}

RenderTiming::TimingFunction RenderTiming::GetStartTimingFunc() const
{
    return nullptr;  // no native timing plugin in this player
}

RenderTiming::TimingFunction RenderTiming::GetEndTimingFunc() const
{
    return nullptr;
}

void RenderTiming::SetDebugFunction(MyDelegate /*ftp*/)
{
    // The native side that would keep the callback is absent.
}

void RenderTiming::DebugCallback(const char* str)
{
    // Building a std::string from a null pointer is undefined, so a null message is logged as
    // empty text.
    Engine::ConsoleLog::Warning(std::string("RenderTimingPlugin: ") + (str != nullptr ? str : ""));
}

void RenderTiming::Init()
{
    const MyDelegate callback = &RenderTiming::DebugCallback;
    SetDebugFunction(callback);
    m_isInitialized = true;
}

void RenderTiming::OnCreate()
{
    m_instance = this;
    Owner().SurviveSceneLoads();
    // Creation leaves the probe off, so the support check runs when something enables it later.
    SetEnabled(false);
}

void RenderTiming::OnEnable()
{
    // This check comes first so that an unsupported probe neither registers a callback nor starts
    // a routine.
    if (!isSupported()) {
        SetEnabled(false);
        return;
    }
    if (!m_isInitialized) {
        Init();
    }
    StartRoutine(FrameEnd());
}

void RenderTiming::OnDisable()
{
    if (isSupported()) {
        RemoveBuffers();
    }
}

void RenderTiming::OnDestroy()
{
    // Buffers left on a camera would keep issuing events for a probe that is gone.
    RemoveBuffers();
}

void RenderTiming::CreateCmd()
{
    if (!Enabled()) {
        return;
    }
    Engine::Camera* camera = Engine::Camera::Main();
    if (camera == nullptr) {
        Engine::ConsoleLog::Warning("RenderTiming.CreateCmd: there is no main camera to attach the timing buffers to");
        return;
    }
    // A false flag means an earlier CreateCmd attached a pair. It must come off before the
    // pointers below are overwritten, or the old buffers would stay on the camera with no handle
    // here to detach them.
    if (!m_firstFlag) {
        RemoveBuffers();
        m_firstFlag = true;
    }
    m_commandBufferStart2 = std::make_shared<Engine::RenderCommandBuffer>(kBufferName);
    m_commandBufferStart2->AddPluginEvent(GetStartTimingFunc(), kTimingEventId);
    camera->AttachCommandBuffer(m_cameraEventStart, m_commandBufferStart2);
    m_commandBufferEnd2 = std::make_shared<Engine::RenderCommandBuffer>(kBufferName);
    m_commandBufferEnd2->AddPluginEvent(GetEndTimingFunc(), kTimingEventId);
    camera->AttachCommandBuffer(m_cameraEventEnd, m_commandBufferEnd2);
    m_attachedCamera = camera;
    m_attachedStart = m_cameraEventStart;
    m_attachedEnd = m_cameraEventEnd;
    m_firstFlag = false;
}

void RenderTiming::ChangeQueryPass(Engine::CameraEvent start, Engine::CameraEvent end)
{
    RemoveBuffers();
    m_firstFlag = true;
    m_cameraEventStart = start;
    m_cameraEventEnd = end;
}

void RenderTiming::RemoveBuffers()
{
    // The reference is empty before the first CreateCmd, which makes this call harmless then.
    Engine::Camera* camera = m_attachedCamera.Get();
    if (camera == nullptr) {
        return;
    }
    if (m_commandBufferStart2) {
        camera->DetachCommandBuffer(m_attachedStart, m_commandBufferStart2);
    }
    if (m_commandBufferEnd2) {
        camera->DetachCommandBuffer(m_attachedEnd, m_commandBufferEnd2);
    }
}

Engine::Routine RenderTiming::FrameEnd()
{
    // The condition is read again after each wait, so a disabled probe ends the routine when it
    // next resumes.
    while (Enabled()) {
        co_await Engine::EndOfFrame();
    }
}
