#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Behaviour.h"
#include "engine/world/Bounds.h"
#include "engine/world/Frustum.h"
#include "engine/world/Layers.h"
#include "engine/world/Ray.h"
#include "engine/world/RenderCommandBuffer.h"

namespace Engine {

// A view into the world from its object's transform, looking along the object's forward (+Z)
// axis with +Y up. Enabled cameras of active objects draw in the drawing stage of every frame,
// lowest Depth() first; drawing runs the attached command buffers at their events and culls the
// enabled renderers against the view.
//
//   Engine::Camera* camera = Engine::Camera::Main();
//   glm::vec3 screen = camera->WorldToScreen(target.GetTransform().Position());   // pixels, z = depth
//
// Screen points are in pixels with the origin at the bottom left of the screen; their z is the
// distance in front of the camera along its forward axis (negative behind it). Viewport points
// are the same with 0..1 over the camera's viewport rectangle.
class Camera : public Cloneable<Camera, Behaviour> {
public:
    // The tag that marks the main camera (SceneObject::SetTag).
    static constexpr const char* kMainCameraTag = "MainCamera";

    Camera() = default;
    Camera(const Camera& other);
    ~Camera() override;

    // The first enabled camera (in enable order) whose object is tagged kMainCameraTag; null when
    // there is none.
    static Camera* Main();
    // Enabled cameras of active objects, in the order they became enabled.
    static std::vector<Camera*> AllCameras();
    // The camera drawing right now (while its command buffers run); null outside drawing.
    static Camera* Current();

    bool Orthographic() const { return m_orthographic; }
    void SetOrthographic(bool orthographic) { m_orthographic = orthographic; }
    // Vertical field of view in degrees for perspective: above 0 and below 180.
    float FieldOfView() const { return m_fieldOfView; }
    void SetFieldOfView(float degrees);
    // Half the view's height in world units for orthographic; above 0.
    float OrthographicSize() const { return m_orthographicSize; }
    void SetOrthographicSize(float size);
    float NearClipPlane() const { return m_near; }
    float FarClipPlane() const { return m_far; }
    // Needs 0 < near < far (and finite); refused with a warning otherwise.
    void SetClipPlanes(float nearPlane, float farPlane);
    // The part of the screen drawn to, as (x, y, width, height) in 0..1 (default the whole screen).
    const glm::vec4& ViewportRect() const { return m_viewportRect; }
    void SetViewportRect(const glm::vec4& rect);
    float Depth() const { return m_depth; }
    void SetDepth(float depth) { m_depth = depth; }
    // Renderers whose object's layer is in this mask are drawn.
    std::uint32_t CullingMask() const { return m_cullingMask; }
    void SetCullingMask(std::uint32_t mask) { m_cullingMask = mask; }

    // The viewport in pixels (x, y, width, height), from the screen size; at least 1 x 1.
    glm::vec4 PixelRect() const;
    float Aspect() const;

    // World to camera space (camera at the origin looking along +Z).
    glm::mat4 ViewMatrix() const;
    // Camera space to clip space; depth maps near..far to -1..1.
    glm::mat4 ProjectionMatrix() const;
    glm::mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }
    Frustum ViewFrustum() const { return Frustum(ViewProjectionMatrix()); }
    bool IsVisible(const glm::vec3& point) const { return ViewFrustum().Contains(point); }
    bool IsVisible(const Bounds& bounds) const { return ViewFrustum().Intersects(bounds); }

    glm::vec3 WorldToViewport(const glm::vec3& world) const;
    glm::vec3 ViewportToWorld(const glm::vec3& viewport) const;
    glm::vec3 WorldToScreen(const glm::vec3& world) const;
    glm::vec3 ScreenToWorld(const glm::vec3& screen) const;
    // The ray from the near plane through the screen point (pixels), into the view.
    Ray ScreenToRay(const glm::vec2& screen) const;

    // Buffers run at `event` in the order they were attached; one buffer may sit at several events.
    void AttachCommandBuffer(CameraEvent event, std::shared_ptr<RenderCommandBuffer> buffer);
    // Removes that buffer from that event; nothing when it is not there.
    void DetachCommandBuffer(CameraEvent event, const std::shared_ptr<RenderCommandBuffer>& buffer);
    void DetachCommandBuffers(CameraEvent event);
    void DetachAllCommandBuffers() { m_buffers.clear(); }
    std::vector<std::shared_ptr<RenderCommandBuffer>> AttachedCommandBuffers(CameraEvent event) const;
    std::size_t CommandBufferCount() const { return m_buffers.size(); }

    // One drawing pass: the command buffers of every event in kCameraEventOrder, with the culling
    // of the enabled renderers between BeforeForwardOpaque and AfterForwardOpaque. The drawing
    // stage calls it for each enabled camera; calling it directly draws once more.
    void Render();
    // Renderers that passed the culling mask and the view in the last pass.
    std::size_t VisibleRendererCount() const { return m_visibleRenderers; }
    // Passes drawn since the camera was made.
    std::size_t RenderCount() const { return m_renderCount; }

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    void RunEvent(CameraEvent event);
    void CullRenderers();

    bool m_orthographic = false;
    float m_fieldOfView = 60.0f;
    float m_orthographicSize = 5.0f;
    float m_near = 0.3f;
    float m_far = 1000.0f;
    glm::vec4 m_viewportRect{0.0f, 0.0f, 1.0f, 1.0f};
    float m_depth = 0.0f;
    std::uint32_t m_cullingMask = Layers::kAllLayers;
    std::vector<std::pair<CameraEvent, std::shared_ptr<RenderCommandBuffer>>> m_buffers;
    std::size_t m_visibleRenderers = 0;
    std::size_t m_renderCount = 0;
};

}  // namespace Engine
