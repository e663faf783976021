/*
 * Finds the frontmost hit by walking the active scene and then the survivor scene depth first,
 * carrying the best candidate so far through the recursion. A live target replaces it when its
 * sort order is not lower and its rectangle contains the point. Visiting order therefore settles
 * ties, and the winner becomes the hit only after both scenes are done.
 */
#include "engine/ui/UiRaycaster.h"

#include "engine/core/Behaviour.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneManager.h"
#include "engine/ui/UiRectPoints.h"

namespace Engine::UI {

namespace {

struct Best {
    const UiRaycastTarget* target = nullptr;
    SceneObject* object = nullptr;
    int order = 0;
};

bool TargetLive(Component* component, const UiRaycastTarget& target)
{
    // A target that is not a behaviour has no enabled state to ask, so its own answer alone
    // decides.
    const auto* behaviour = dynamic_cast<const Behaviour*>(component);
    return (behaviour == nullptr || behaviour->IsActiveAndEnabled()) && target.AcceptsRaycast();
}

void Visit(SceneObject& object, const glm::vec2& screenPosition, Best& best)
{
    if (!object.ActiveInHierarchy()) {
        return;
    }
    // Hit tests only read, so the lists are walked in place.
    object.VisitComponents([&](Component& component) {
        const auto* target = dynamic_cast<const UiRaycastTarget*>(&component);
        if (target == nullptr || !TargetLive(&component, *target)) {
            return;
        }
        const int order = target->RaycastSortOrder();
        // Only a strictly lower order loses here. With three targets under the point at orders 2,
        // 0 and 2, the third wins. Testing this first also spares the plane intersection.
        if (best.target != nullptr && order < best.order) {
            return;
        }
        if (UiRectPoints::RectangleContainsScreenPoint(target->RaycastRect(), target->RaycastLocalRect(),
                                                       screenPosition, target->RaycastCamera())) {
            best = Best{target, &object, order};
        }
    });
    for (std::size_t index = 0; index < object.ChildCount(); ++index) {
        Visit(*object.Child(index), screenPosition, best);
    }
}

}  // namespace

std::optional<UiRaycastHit> UiRaycaster::Raycast(const glm::vec2& screenPosition)
{
    Best best;
    SceneManager& scenes = PlayerLoop::Instance().Scenes();
    // The survivor scene comes second, so at equal order its targets win over the active scene's.
    for (Scene* scene : {&scenes.ActiveScene(), &scenes.SurvivorScene()}) {
        for (std::size_t index = 0; index < scene->RootCount(); ++index) {
            Visit(*scene->Root(index), screenPosition, best);
        }
    }
    if (best.target == nullptr) {
        return std::nullopt;
    }
    UiRaycastHit hit;
    hit.object = best.object;
    hit.camera = const_cast<Camera*>(best.target->RaycastCamera());
    hit.screenPosition = screenPosition;
    return hit;
}

}  // namespace Engine::UI
