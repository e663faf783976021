#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/CanvasRebuildRegistry.h"
#include "engine/ui/ContentSizeFitter.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/LayoutElement.h"
#include "engine/ui/LinearLayoutGroup.h"
#include "engine/ui/UiEventSystem.h"
#include "engine/ui/UiRect.h"
#include "tests/engine/ui/support/PointerInput.h"
#include "tests/engine/ui/support/RectHitArea.h"
#include "udlib/ui/CLoopScrollRect.h"

namespace UDLib::UI::Testing {

// Records what a list did through its callbacks: which entry each item is bound to, the items
// ever made, and the console lines.
class ListRecorder {
public:
    void Bind(Engine::SceneObject* item, int index)
    {
        bound[item] = index;
        ++bindCount;
        if (seen.emplace(item, true).second) {
            created.push_back(item);
        }
    }
    void Recycle(Engine::SceneObject* item) { recycled.push_back(item); }
    void Log(const std::string& message, const std::string&, Engine::LogType type)
    {
        logs.push_back(message);
        if (type == Engine::LogType::Error || type == Engine::LogType::Exception) {
            errors.push_back(message);
        }
    }

    std::map<Engine::SceneObject*, int> bound;
    std::map<Engine::SceneObject*, bool> seen;
    std::vector<Engine::SceneObject*> created;
    std::vector<Engine::SceneObject*> recycled;
    std::vector<std::string> logs;
    std::vector<std::string> errors;
    int bindCount = 0;
};

// A list object of `viewSize` centred on screen point `center`, with children named the way the
// lists wire themselves: "Template" (an item of `itemSize`), "ViewPort" filling the list and
// holding "Content" (top-left pivot on the list's axis, a content size fitter and a layout group
// on that axis). The list component is added by the test, so its creation step sees them.
class LoopListFixture : public ::testing::Test, protected Engine::UI::Testing::PointerInput {
protected:
    LoopListFixture()
    {
        Engine::PlayerLoop::Instance().Reset();
        Engine::PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        Engine::UI::CanvasRebuildRegistry::Clear();
        Engine::ConsoleLog::SetHandler(Engine::ConsoleLog::Handler(&recorder, &ListRecorder::Log));
        m_events = &Engine::SceneObject::Create("EventSystem").AddComponent<Engine::UI::UiEventSystem>();
    }
    ~LoopListFixture() override
    {
        Engine::ConsoleLog::ClearHandler();
        Engine::PlayerLoop::Instance().Reset();
        Engine::UI::CanvasRebuildRegistry::Clear();
    }

    // Builds the object tree; `vertical` picks the axis; `columns` > 0 uses a grid of that many
    // items per line instead of a linear group.
    Engine::SceneObject& BuildTree(bool vertical, glm::vec2 viewSize, glm::vec2 itemSize, glm::vec2 center,
                                   int columns = 0, float spacing = 0.0f)
    {
        using namespace Engine::UI;
        Engine::SceneObject& object = Engine::SceneObject::Create("List");
        listRect = &object.UseTransform<UiRect>();
        listRect->SetSizeDelta(viewSize);
        listRect->SetAnchoredPosition(center);
        object.AddComponent<Engine::UI::Testing::RectHitArea>();

        Engine::SceneObject& templ = object.CreateChild("Template");
        auto& templRect = templ.UseTransform<UiRect>();
        templRect.SetSizeDelta(itemSize);
        auto& element = templ.AddComponent<LayoutElement>();
        element.SetPreferredHeight(itemSize.y);
        element.SetPreferredWidth(itemSize.x);

        Engine::SceneObject& viewportObject = object.CreateChild("ViewPort");
        viewport = &viewportObject.UseTransform<UiRect>();
        viewport->SetAnchorMin({0, 0});
        viewport->SetAnchorMax({1, 1});
        viewport->SetSizeDelta({0, 0});

        Engine::SceneObject& contentObject = viewportObject.CreateChild("Content");
        content = &contentObject.UseTransform<UiRect>();
        auto& fitter = contentObject.AddComponent<ContentSizeFitter>();
        if (vertical) {
            content->SetAnchorMin({0, 1});
            content->SetAnchorMax({1, 1});
            content->SetPivot({0.5f, 1.0f});
            fitter.SetVerticalFit(FitMode::PreferredSize);
        } else {
            content->SetAnchorMin({0, 0});
            content->SetAnchorMax({0, 1});
            content->SetPivot({0.0f, 0.5f});
            fitter.SetHorizontalFit(FitMode::PreferredSize);
        }
        content->SetSizeDelta({0, 0});
        content->SetAnchoredPosition({0, 0});
        if (columns > 0) {
            auto& grid = contentObject.AddComponent<GridLayoutGroup>();
            grid.SetCellSize(itemSize);
            grid.SetSpacing({spacing, spacing});
            grid.SetConstraint(vertical ? GridConstraint::FixedColumnCount : GridConstraint::FixedRowCount);
            grid.SetConstraintCount(columns);
        } else {
            auto& group = contentObject.AddComponent<LinearLayoutGroup>();
            group.SetOrientation(vertical ? RectAxis::Vertical : RectAxis::Horizontal);
            group.SetSpacing(spacing);
            group.SetChildControlWidth(true);
            group.SetChildControlHeight(true);
            group.SetChildForceExpandWidth(vertical);
            group.SetChildForceExpandHeight(!vertical);
        }
        return object;
    }

    void Attach(CLoopScrollRect& list)
    {
        list.itemUpdateCallback = CallBackFunction(&recorder, &ListRecorder::Bind);
        list.itemRecycleCallback = RecycleBackFunction(&recorder, &ListRecorder::Recycle);
        Frame();  // Start creates the pool; the first frame has no elapsed time
    }

    // The children of the content are bound, in order, to itemTypeStart .. itemTypeEnd - 1.
    void ExpectConsecutive(const CLoopScrollRect& list) const
    {
        const Engine::SceneObject& holder = content->Owner();
        ASSERT_EQ(list.itemTypeEnd - list.itemTypeStart, static_cast<int>(holder.ChildCount()));
        for (std::size_t i = 0; i < holder.ChildCount(); ++i) {
            auto found = recorder.bound.find(holder.Child(i));
            ASSERT_NE(found, recorder.bound.end()) << "child " << i << " was never bound";
            EXPECT_EQ(found->second, list.itemTypeStart + static_cast<int>(i)) << "child " << i;
        }
    }

    std::vector<int> BoundEntries() const
    {
        std::vector<int> entries;
        const Engine::SceneObject& holder = content->Owner();
        for (std::size_t i = 0; i < holder.ChildCount(); ++i) {
            auto found = recorder.bound.find(holder.Child(i));
            entries.push_back(found != recorder.bound.end() ? found->second : -999);
        }
        return entries;
    }

    std::size_t LiveCount() const { return content->Owner().ChildCount(); }
    float ContentY() const { return content->AnchoredPosition().y; }
    float ContentX() const { return content->AnchoredPosition().x; }

    ListRecorder recorder;
    Engine::UI::UiRect* listRect = nullptr;
    Engine::UI::UiRect* viewport = nullptr;
    Engine::UI::UiRect* content = nullptr;
};

}  // namespace UDLib::UI::Testing
