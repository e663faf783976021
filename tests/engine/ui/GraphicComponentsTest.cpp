/*
 * Loads a scene from JSON text and checks that the components it names are created with the given
 * field values. Values out of range are skipped one by one and counted, while the document as a
 * whole still loads and the component keeps its defaults for them.
 */
#include "engine/ui/GraphicComponents.h"

#include <gtest/gtest.h>

#include "engine/core/PlayerLoop.h"
#include "engine/scene/SceneDocument.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/UiButton.h"
#include "engine/ui/UiImage.h"
#include "engine/ui/UiText.h"

namespace {

using namespace Engine::UI;

class GraphicComponentsTest : public ::testing::Test {
protected:
    GraphicComponentsTest() { Engine::PlayerLoop::Instance().Reset(); }
    ~GraphicComponentsTest() override { Engine::PlayerLoop::Instance().Reset(); }
};

TEST_F(GraphicComponentsTest, DocumentsBuildScreensAndRefuseValuesOutOfRange)
{
    // The checks below find objects by their index in Roots, so the order of the objects in this
    // text matters.
    Engine::SceneDocument document = Engine::SceneDocument::ReadScene(R"({"objects": [
        {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"sortOrder": 3, "scaleFactor": 2}},
                                          {"type": "RectMask"}]},
        {"name": "Bar", "components": [{"type": "UiImage", "fields": {
            "type": 1, "fillAmount": 0.25, "color": [1, 0.5, 0, 1], "raycastTarget": false}}]},
        {"name": "Tip", "components": [{"type": "UiText", "fields": {"text": "开始", "fontSize": 24, "lineSpacing": 1.5}}]},
        {"name": "btnOK", "components": [{"type": "UiButton", "fields": {"interactable": false}}]},
        {"name": "Bad", "components": [{"type": "UiImage", "fields": {"type": 2, "fillAmount": 1.5, "color": [2, 0, 0, 1]}}]}
    ]})");
    ASSERT_TRUE(document.Ok()) << document.ErrorText();

    const auto* canvas = document.Roots()[0]->GetComponent<Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->SortOrder(), 3);
    EXPECT_NE(document.Roots()[0]->GetComponent<RectMask>(), nullptr);

    const auto* bar = document.Roots()[1]->GetComponent<UiImage>();
    ASSERT_NE(bar, nullptr);
    // The number 1 in the document selects the Filled type.
    EXPECT_EQ(bar->Type(), UiImageType::Filled);
    EXPECT_FLOAT_EQ(bar->FillAmount(), 0.25f);
    EXPECT_FLOAT_EQ(bar->Color().g, 0.5f);

    const auto* tip = document.Roots()[2]->GetComponent<UiText>();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Text(), "开始");
    EXPECT_EQ(tip->FontSize(), 24);
    EXPECT_FLOAT_EQ(tip->LineSpacing(), 1.5f);

    const auto* button = document.Roots()[3]->GetComponent<UiButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->Interactable());

    // All three skipped values belong to the last object: type 2, a fill amount of 1.5 and a
    // colour whose red is 2. The object still gets its UiImage.
    EXPECT_EQ(document.SkippedCount(), 3u);
    const auto* bad = document.Roots()[4]->GetComponent<UiImage>();
    ASSERT_NE(bad, nullptr);
    // The refused fields leave no trace: the type stays Simple and the fill amount stays 1,
    // neither taken over nor clamped from the input.
    EXPECT_EQ(bad->Type(), UiImageType::Simple);
    EXPECT_FLOAT_EQ(bad->FillAmount(), 1.0f);
}

}  // namespace
