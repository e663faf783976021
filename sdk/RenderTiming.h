#pragma once

#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"
#include "engine/world/Camera.h"
#include "engine/world/RenderCommandBuffer.h"

// The managed half of a GPU timing probe: a command buffer at a start event and one at an end
// event of the main camera's pass, each issuing a plugin event through which a native timing
// plugin measures the time between them. This player has no such plugin, so the probe reports
// itself unsupported, switches itself off when enabled, and its timings read NaN.
//
//   auto& probe = Engine::SceneObject::Create("RenderTiming").AddComponent<RenderTiming>();
//   probe.SetEnabled(true);   // stays off: isSupported() is false here
class RenderTiming : public Engine::Cloneable<RenderTiming, Engine::Behaviour> {
public:
    // The native debug-message callback's shape.
    using MyDelegate = void (*)(const char* str);
    using TimingFunction = Engine::RenderCommandBuffer::PluginEventFunction;

    // The plugin event both buffers issue.
    static constexpr int kTimingEventId = 2;
    static constexpr const char* kBufferName = "StartPostProcessTiming";

    RenderTiming() = default;
    RenderTiming(const RenderTiming& other);
    ~RenderTiming() override;

    // The last created probe; null once it is destroyed.
    static RenderTiming* instance();

    // True only when the native start-timing function exists.
    bool isSupported() const;
    float deltaTime() const;
    float GetTiming(int eventID) const;
    TimingFunction GetStartTimingFunc() const;
    TimingFunction GetEndTimingFunc() const;
    void SetDebugFunction(MyDelegate ftp);
    static void DebugCallback(const char* str);

    void Init();
    void CreateCmd();
    // The new events take effect at the next CreateCmd.
    void ChangeQueryPass(Engine::CameraEvent start, Engine::CameraEvent end);

    bool logTiming() const { return m_logTiming; }
    void SetLogTiming(bool logTiming) { m_logTiming = logTiming; }
    bool isInitialized() const { return m_isInitialized; }
    const std::shared_ptr<Engine::RenderCommandBuffer>& commandBufferStart2() const { return m_commandBufferStart2; }
    const std::shared_ptr<Engine::RenderCommandBuffer>& commandBufferEnd2() const { return m_commandBufferEnd2; }
    const Engine::RoutineHandle& loggingCoroutine() const { return m_loggingCoroutine; }
    Engine::CameraEvent cameraEventStart() const { return m_cameraEventStart; }
    void SetCameraEventStart(Engine::CameraEvent event) { m_cameraEventStart = event; }
    Engine::CameraEvent cameraEventEnd() const { return m_cameraEventEnd; }
    void SetCameraEventEnd(Engine::CameraEvent event) { m_cameraEventEnd = event; }
    bool firstFlag() const { return m_firstFlag; }

protected:
    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Engine::Routine FrameEnd();
    // Takes both buffers off the camera and the events they were attached at.
    void RemoveBuffers();

    static Engine::ObjectRef<RenderTiming> m_instance;

    bool m_logTiming = true;
    bool m_isInitialized = false;
    std::shared_ptr<Engine::RenderCommandBuffer> m_commandBufferStart2;
    std::shared_ptr<Engine::RenderCommandBuffer> m_commandBufferEnd2;
    Engine::RoutineHandle m_loggingCoroutine;
    Engine::CameraEvent m_cameraEventStart = Engine::CameraEvent::BeforeForwardOpaque;
    Engine::CameraEvent m_cameraEventEnd = Engine::CameraEvent::AfterImageEffects;
    bool m_firstFlag = true;
    // Where the buffers sit, so that they come off even when another camera has become the main
    // one, or the events were changed, since.
    Engine::ObjectRef<Engine::Camera> m_attachedCamera;
    Engine::CameraEvent m_attachedStart = Engine::CameraEvent::BeforeForwardOpaque;
    Engine::CameraEvent m_attachedEnd = Engine::CameraEvent::AfterImageEffects;
};
