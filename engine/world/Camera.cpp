/*
 * Draws the enabled cameras in the drawing stage and converts points between world, viewport and
 * screen. OnEnable and OnDisable maintain a shared list, from which RenderAllCameras calls Render
 * in depth order; Render runs the command buffers event by event and counts the visible renderers
 * on the way. The conversions are layered: the screen functions apply the pixel rectangle to the
 * viewport ones, which rest on the view and projection matrices.
 */
#include "engine/world/Camera.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/ConsoleLog.h"
#include "engine/core/ObjectRef.h"
#include "engine/core/SceneObject.h"
#include "engine/core/StageHook.h"
#include "engine/core/Transform.h"
#include "engine/world/Renderer.h"
#include "engine/world/Screen.h"

namespace Engine {

namespace {

// Declared ahead because the hook in CameraList takes its address.
void RenderAllCameras();

// The cameras stand in the order they were enabled, without duplicates. The hook is acquired once
// per entry, so whoever erases an entry must also release it once.
struct CameraList {
    std::vector<Camera*> cameras;
    Camera* current = nullptr;
    StageHook drawHook{FrameStage::Drawing, CSLib::Utility::Delegate<>(&RenderAllCameras)};
};

CameraList& List()
{
    // Never deleted, so a camera destroyed while the program exits still finds the list.
    static CameraList* list = new CameraList();
    return *list;
}

void RenderAllCameras()
{
    std::vector<ObjectRef<Camera>> order;
    // Sorts a copy, because Main and AllCameras rely on the enable order of the shared list. The
    // stable sort keeps cameras of equal depth in that order too.
    std::vector<Camera*> cameras = List().cameras;
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](const Camera* left, const Camera* right) { return left->Depth() < right->Depth(); });
    for (Camera* camera : cameras) {
        order.emplace_back(camera);
    }
    // A command buffer may disable or destroy another camera; the references notice.
    for (const ObjectRef<Camera>& camera : order) {
        if (Camera* live = camera.Get(); live != nullptr && live->IsActiveAndEnabled()) {
            live->Render();
        }
    }
}

}  // namespace

// The copy shares the command buffer objects with the other camera but has its own list of
// attachments. Its counters start at 0, and it joins the camera list only through its own
// OnEnable.
Camera::Camera(const Camera& other)
    : Cloneable(other),
      m_orthographic(other.m_orthographic),
      m_fieldOfView(other.m_fieldOfView),
      m_orthographicSize(other.m_orthographicSize),
      m_near(other.m_near),
      m_far(other.m_far),
      m_viewportRect(other.m_viewportRect),
      m_depth(other.m_depth),
      m_cullingMask(other.m_cullingMask),
      m_buffers(other.m_buffers)
{
}

Camera::~Camera()
{
    CameraList& list = List();
    // Covers a camera destroyed while still listed. After OnDisable the search finds nothing, so
    // the hook is not released twice.
    if (std::find(list.cameras.begin(), list.cameras.end(), this) != list.cameras.end()) {
        std::erase(list.cameras, this);
        list.drawHook.Release();
    }
    // Keeps Current from handing out a destroyed camera.
    if (list.current == this) {
        list.current = nullptr;
    }
}

Camera* Camera::Main()
{
    for (Camera* camera : List().cameras) {
        if (camera->Owner().Tag() == kMainCameraTag) {
            return camera;
        }
    }
    return nullptr;
}

std::vector<Camera*> Camera::AllCameras()
{
    return List().cameras;
}

Camera* Camera::Current()
{
    return List().current;
}

void Camera::SetFieldOfView(float degrees)
{
    // NaN would pass both range comparisons, hence the separate finiteness test.
    if (!std::isfinite(degrees) || degrees <= 0.0f || degrees >= 180.0f) {
        ConsoleLog::Warning("Camera::SetFieldOfView: {0} refused; it must lie between 0 and 180 degrees", degrees);
        return;
    }
    m_fieldOfView = degrees;
}

void Camera::SetOrthographicSize(float size)
{
    if (!std::isfinite(size) || size <= 0.0f) {
        ConsoleLog::Warning("Camera::SetOrthographicSize: {0} refused; it must be above 0", size);
        return;
    }
    m_orthographicSize = size;
}

void Camera::SetClipPlanes(float nearPlane, float farPlane)
{
    if (!std::isfinite(nearPlane) || !std::isfinite(farPlane) || nearPlane <= 0.0f || farPlane <= nearPlane) {
        ConsoleLog::Warning("Camera::SetClipPlanes: {0}..{1} refused; it needs 0 < near < far", nearPlane, farPlane);
        return;
    }
    m_near = nearPlane;
    m_far = farPlane;
}

void Camera::SetViewportRect(const glm::vec4& rect)
{
    // Clamped to the screen; an empty rectangle would make the aspect and the projection undefined.
    const float x = std::clamp(std::isfinite(rect.x) ? rect.x : 0.0f, 0.0f, 1.0f);
    const float y = std::clamp(std::isfinite(rect.y) ? rect.y : 0.0f, 0.0f, 1.0f);
    // The size is cut to what the position leaves: x 0.75 with width 0.5 gives width 0.25, and x 1
    // leaves nothing and is refused. Values that are not finite fall back to position 0 and size
    // 1.
    const float width = std::clamp(std::isfinite(rect.z) ? rect.z : 1.0f, 0.0f, 1.0f - x);
    const float height = std::clamp(std::isfinite(rect.w) ? rect.w : 1.0f, 0.0f, 1.0f - y);
    if (width <= 0.0f || height <= 0.0f) {
        ConsoleLog::Warning("Camera::SetViewportRect: an empty rectangle was refused");
        return;
    }
    m_viewportRect = glm::vec4(x, y, width, height);
}

glm::vec4 Camera::PixelRect() const
{
    const float screenWidth = static_cast<float>(Screen::Width());
    const float screenHeight = static_cast<float>(Screen::Height());
    // The one-pixel minimum keeps Aspect and ScreenToWorld from dividing by 0.
    return glm::vec4(m_viewportRect.x * screenWidth, m_viewportRect.y * screenHeight,
                     std::max(1.0f, m_viewportRect.z * screenWidth), std::max(1.0f, m_viewportRect.w * screenHeight));
}

float Camera::Aspect() const
{
    const glm::vec4 rect = PixelRect();
    return rect.z / rect.w;
}

glm::mat4 Camera::ViewMatrix() const
{
    // The camera's placement without its scale: a scaled camera object does not stretch the view.
    const Transform& transform = GetTransform();
    const glm::mat4 placement =
        glm::translate(glm::mat4(1.0f), transform.Position()) * glm::mat4_cast(transform.Rotation());
    return glm::inverse(placement);
}

// Both branches use the left-handed form, matching a view along +Z, with depth from -1 to 1.
// ViewportToWorld relies on that depth range.
glm::mat4 Camera::ProjectionMatrix() const
{
    if (m_orthographic) {
        const float halfHeight = m_orthographicSize;
        // Size 5 at an aspect of 2 shows 10 units of height and 20 of width.
        const float halfWidth = halfHeight * Aspect();
        return glm::orthoLH_NO(-halfWidth, halfWidth, -halfHeight, halfHeight, m_near, m_far);
    }
    return glm::perspectiveLH_NO(glm::radians(m_fieldOfView), Aspect(), m_near, m_far);
}

glm::vec3 Camera::WorldToViewport(const glm::vec3& world) const
{
    const glm::vec4 clip = ViewProjectionMatrix() * glm::vec4(world, 1.0f);
    // Taken from camera space, since clip depth is not a distance in world units.
    const float depth = glm::vec3(ViewMatrix() * glm::vec4(world, 1.0f)).z;
    // A point in the camera's own plane has no projection; it lands on the centre, not on NaN.
    const float w = std::abs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    return glm::vec3(clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, depth);
}

glm::vec3 Camera::ViewportToWorld(const glm::vec3& viewport) const
{
    // The point at camera depth viewport.z on the line through that viewport position.
    const glm::mat4 inverse = glm::inverse(ViewProjectionMatrix());
    // Undoes the mapping in WorldToViewport: 0.75 becomes 0.5 and the centre, 0.5, becomes 0.
    const glm::vec2 ndc(viewport.x * 2.0f - 1.0f, viewport.y * 2.0f - 1.0f);
    const glm::vec4 nearPoint = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    const glm::vec4 farPoint = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    // Undoing a perspective projection leaves a w other than 1, so the division is needed to get a
    // real point.
    const glm::vec3 from = glm::vec3(nearPoint) / nearPoint.w;
    const glm::vec3 to = glm::vec3(farPoint) / farPoint.w;
    const glm::mat4 view = ViewMatrix();
    const float fromDepth = glm::vec3(view * glm::vec4(from, 1.0f)).z;
    const float toDepth = glm::vec3(view * glm::vec4(to, 1.0f)).z;
    // Camera depth grows evenly along a straight line, so one ratio finds the point in either
    // projection. With ends at depth 1 and 101, a wanted depth of 26 gives 0.25. Depths outside
    // the clip planes give shares below 0 or above 1 and extend the line.
    const float share = (viewport.z - fromDepth) / (toDepth - fromDepth);
    return from + (to - from) * share;
}

glm::vec3 Camera::WorldToScreen(const glm::vec3& world) const
{
    const glm::vec3 viewport = WorldToViewport(world);
    const glm::vec4 rect = PixelRect();
    // A viewport 960 pixels wide that starts at 960 puts 0.5 at pixel 1440. The depth passes
    // through unchanged.
    return glm::vec3(rect.x + viewport.x * rect.z, rect.y + viewport.y * rect.w, viewport.z);
}

glm::vec3 Camera::ScreenToWorld(const glm::vec3& screen) const
{
    const glm::vec4 rect = PixelRect();
    return ViewportToWorld(glm::vec3((screen.x - rect.x) / rect.z, (screen.y - rect.y) / rect.w, screen.z));
}

Ray Camera::ScreenToRay(const glm::vec2& screen) const
{
    // Taking the same pixel at both clip planes works for either projection: perspective rays
    // spread out, orthographic ones run parallel.
    const glm::vec3 nearPoint = ScreenToWorld(glm::vec3(screen, m_near));
    const glm::vec3 farPoint = ScreenToWorld(glm::vec3(screen, m_far));
    return Ray(nearPoint, farPoint - nearPoint);
}

void Camera::AttachCommandBuffer(CameraEvent event, std::shared_ptr<RenderCommandBuffer> buffer)
{
    if (buffer == nullptr) {
        ConsoleLog::Warning("Camera::AttachCommandBuffer: an absent buffer was not attached");
        return;
    }
    // Duplicates are kept: a buffer attached twice to one event runs twice there, and a single
    // detach removes both entries.
    m_buffers.emplace_back(event, std::move(buffer));
}

void Camera::DetachCommandBuffer(CameraEvent event, const std::shared_ptr<RenderCommandBuffer>& buffer)
{
    std::erase_if(m_buffers, [&](const auto& entry) { return entry.first == event && entry.second == buffer; });
}

void Camera::DetachCommandBuffers(CameraEvent event)
{
    std::erase_if(m_buffers, [&](const auto& entry) { return entry.first == event; });
}

std::vector<std::shared_ptr<RenderCommandBuffer>> Camera::AttachedCommandBuffers(CameraEvent event) const
{
    // The result shares ownership of the buffers, so RunEvent can go on through it while a command
    // detaches one of them.
    std::vector<std::shared_ptr<RenderCommandBuffer>> result;
    for (const auto& entry : m_buffers) {
        if (entry.first == event) {
            result.push_back(entry.second);
        }
    }
    return result;
}

void Camera::Render()
{
    CameraList& list = List();
    // Remembered so that a Render called from another camera's command buffer gives Current back
    // to the outer camera.
    Camera* previous = list.current;
    list.current = this;
    for (CameraEvent event : kCameraEventOrder) {
        RunEvent(event);
        // Culling waits for this event's buffers, so what they change in the mask, the camera or
        // the renderers counts in this pass. Until then VisibleRendererCount still tells the
        // previous result.
        if (event == CameraEvent::BeforeForwardOpaque) {
            CullRenderers();
        }
    }
    ++m_renderCount;
    list.current = previous;
}

void Camera::RunEvent(CameraEvent event)
{
    // Buffers attached or detached by a running command take effect from the next event.
    for (const std::shared_ptr<RenderCommandBuffer>& buffer : AttachedCommandBuffers(event)) {
        buffer->Execute();
    }
}

void Camera::CullRenderers()
{
    const Frustum view = ViewFrustum();
    std::size_t visible = 0;
    for (const Renderer* renderer : Renderer::EnabledRenderers()) {
        // The cheap layer test comes first and spares masked-out renderers the bounds and frustum
        // work.
        if (Layers::MaskContains(m_cullingMask, renderer->Owner().Layer()) &&
            view.Intersects(renderer->WorldBounds())) {
            ++visible;
        }
    }
    m_visibleRenderers = visible;
}

void Camera::OnEnable()
{
    CameraList& list = List();
    // A second entry would draw the camera twice per frame and hold the hook once too often.
    if (std::find(list.cameras.begin(), list.cameras.end(), this) == list.cameras.end()) {
        list.cameras.push_back(this);
        list.drawHook.Acquire();
    }
}

// Leaves the current camera alone: one disabled by its own command buffer still finishes its pass
// and is skipped from the next drawing stage on.
void Camera::OnDisable()
{
    CameraList& list = List();
    if (std::find(list.cameras.begin(), list.cameras.end(), this) != list.cameras.end()) {
        std::erase(list.cameras, this);
        list.drawHook.Release();
    }
}

}  // namespace Engine
