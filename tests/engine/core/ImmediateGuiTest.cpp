/*
 * Checks that the labels and the matrix of the immediate GUI belong to one GUI pass. A Painter
 * component draws a label under a doubled matrix in each OnGui, the test drives frames through the
 * shared PlayerLoop, and then it reads back the static ImmediateGui state which the last pass left
 * behind.
 */
#include "engine/core/ImmediateGui.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"

namespace {

using Engine::ImmediateGui;
using Engine::PlayerLoop;

class Painter : public Engine::Cloneable<Painter, Engine::Behaviour> {
public:
    int passes = 0;
    bool sawIdentity = false;

protected:
    void OnGui() override
    {
        ++passes;
        // Read before SetMatrix, because a scale left over from the previous pass could no longer
        // be told from this pass's own afterwards.
        sawIdentity = ImmediateGui::Matrix() == glm::mat4(1.0f);
        ImmediateGui::SetMatrix(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f)));
        ImmediateGui::Label({1, 2, 3, 4}, "pass " + std::to_string(passes), Engine::GuiStyle{12});
    }
};

TEST(ImmediateGuiTest, EachPassStartsFreshAndKeepsWhatItDrewUntilTheNext)
{
    PlayerLoop::Instance().Reset();
    PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
    Painter& painter = Engine::SceneObject::Create("painter").AddComponent<Painter>();
    PlayerLoop::Instance().RunFrame();
    PlayerLoop::Instance().RunFrame();
    EXPECT_EQ(painter.passes, 2);
    EXPECT_TRUE(painter.sawIdentity);
    ASSERT_EQ(ImmediateGui::Labels().size(), 1u);
    const Engine::GuiLabel& label = ImmediateGui::Labels()[0];
    EXPECT_EQ(label.text, "pass 2");
    EXPECT_EQ(label.style.fontSize, 12);
    EXPECT_FLOAT_EQ(label.rect.height, 4.0f);
    EXPECT_FLOAT_EQ(label.matrix[0][0], 2.0f);

    painter.SetEnabled(false);
    // No OnGui runs in this third frame, yet its pass still drops the label "pass 2" and puts the
    // matrix back to identity.
    PlayerLoop::Instance().RunFrame();
    EXPECT_TRUE(ImmediateGui::Labels().empty());
    EXPECT_EQ(ImmediateGui::Matrix(), glm::mat4(1.0f));
    PlayerLoop::Instance().Reset();
}

}  // namespace
