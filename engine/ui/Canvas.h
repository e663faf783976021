#pragma once

#include "engine/core/Behaviour.h"
#include "engine/core/ObjectRef.h"

namespace Engine {
class Camera;
class SceneObject;
}  // namespace Engine

namespace Engine::UI {

// The root of a UI tree: a behaviour on a UI rectangle whose graphics and layouts it gathers.
// A screen-space canvas has no camera (world space is screen space); one seen through a camera
// names it. Canvases further down the tree are nested: they draw with their root's settings.
//
//   Engine::UI::Canvas& canvas = root.AddComponent<Engine::UI::Canvas>();
//   Engine::UI::Canvas::ForceUpdateCanvases();   // layout and meshes now, not at the frame's stage
class Canvas : public Cloneable<Canvas, Behaviour> {
public:
    // Higher orders are drawn (and hit) in front.
    int SortOrder() const { return m_sortOrder; }
    void SetSortOrder(int order) { m_sortOrder = order; }
    // Pixels per UI unit; values not positive and finite are refused with a warning.
    float ScaleFactor() const { return m_scaleFactor; }
    void SetScaleFactor(float factor);
    // The camera the canvas is seen through; null for a screen-space canvas.
    Camera* RenderCamera() const { return m_camera.Get(); }
    void SetRenderCamera(Camera* camera) { m_camera = camera; }

    // No canvas among the ancestors.
    bool IsRootCanvas() const;
    // The outermost canvas of this tree (this one when it is the root).
    const Canvas& RootCanvas() const;

    // The nearest canvas on the object or its ancestors; null when there is none.
    static Canvas* Find(const SceneObject& object);
    // Rebuilds every dirty layout and graphic of every canvas now.
    static void ForceUpdateCanvases();

private:
    int m_sortOrder = 0;
    float m_scaleFactor = 1.0f;
    ObjectRef<Camera> m_camera;
};

}  // namespace Engine::UI
