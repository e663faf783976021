/*
 * Checks an overlay that collects console messages and draws them on the screen. A message is
 * split at line breaks and then into pieces of at most 120 characters, the newest 50 lines are
 * kept, and a frame draws them as one label. The splitting tests call Log on an overlay of their
 * own; the others send messages through ConsoleLog to the component that SetUp attaches to a scene
 * object.
 */
#include "launcher/boot/ConsoleToSceen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/ConsoleLog.h"
#include "engine/core/ImmediateGui.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/world/Screen.h"

namespace {

using Engine::PlayerLoop;

class ConsoleToSceenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerLoop::Instance().Reset();
        PlayerLoop::Instance().SetMode(Engine::ClockMode::Virtual);
        m_console = &Engine::SceneObject::Create("Console").AddComponent<ConsoleToSceen>();
    }
    void TearDown() override
    {
        PlayerLoop::Instance().Reset();
        Engine::Screen::ResetResolution();
    }

    // Borrowed: the component belongs to the scene object made in SetUp.
    ConsoleToSceen* m_console = nullptr;
};

TEST_F(ConsoleToSceenTest, LongPiecesAreCutAt120Characters)
{
    // 240 characters give exactly two pieces with no empty rest, and 250 leave one of 10. A line
    // break at the end does add an empty line, hence the 0. The count starts again after a break,
    // so 121 characters and "c" give 120, 1, 1.
    const struct {
        std::string message;
        std::vector<std::size_t> lengths;
    } cases[] = {
        {std::string(120, 'a'), {120}},
        {std::string(240, 'a'), {120, 120}},
        {std::string(250, 'a'), {120, 120, 10}},
        {"one\ntwo\n", {3, 3, 0}},
        {std::string(121, 'b') + "\nc", {120, 1, 1}},
    };
    for (const auto& c : cases) {
        ConsoleToSceen overlay;
        overlay.Log(c.message, "", Engine::LogType::Info);
        std::vector<std::size_t> lengths;
        for (const std::string& line : overlay.Lines()) {
            lengths.push_back(line.size());
        }
        EXPECT_EQ(lengths, c.lengths) << c.message.substr(0, 10);
    }
}

TEST_F(ConsoleToSceenTest, CutsCountCodePoints)
{
    // Each character takes three bytes in UTF-8, so 130 of them are 390 bytes. Cutting by bytes
    // would give four pieces and split none at the right count; cutting by characters gives two,
    // of 360 and 30 bytes.
    std::string wide;
    for (int i = 0; i < 130; ++i) {
        wide += "中";
    }
    ConsoleToSceen overlay;
    overlay.Log(wide, "", Engine::LogType::Info);
    ASSERT_EQ(overlay.Lines().size(), 2u);
    EXPECT_EQ(overlay.Lines()[0].size(), 120u * 3);
    EXPECT_EQ(overlay.Lines()[1].size(), 10u * 3);
}

TEST_F(ConsoleToSceenTest, KeepsTheNewest50LinesFromTheConsole)
{
    // Ten more than the limit, so m1 to m10 fall out and m11 becomes the first.
    for (int i = 1; i <= 60; ++i) {
        Engine::ConsoleLog::Info("m" + std::to_string(i));
    }
    ASSERT_EQ(m_console->Lines().size(), 50u);
    EXPECT_EQ(m_console->Lines().front(), "m11");
    EXPECT_EQ(m_console->Lines().back(), "m60");
    // Line breaks stand between lines only, with none after the last.
    EXPECT_EQ(m_console->LogText().substr(0, 8), "m11\nm12\n");
    EXPECT_EQ(m_console->LogText().substr(m_console->LogText().size() - 4), "\nm60");
}

TEST_F(ConsoleToSceenTest, DisabledItStopsListening)
{
    Engine::ConsoleLog::Info("seen");
    // Messages sent while disabled are lost, not held back for later, but the lines collected
    // earlier remain.
    m_console->SetEnabled(false);
    Engine::ConsoleLog::Warning("unseen");
    m_console->SetEnabled(true);
    Engine::ConsoleLog::Error("seen again");
    EXPECT_EQ(m_console->Lines(), (std::vector<std::string>{"seen", "seen again"}));
}

TEST_F(ConsoleToSceenTest, DrawsOneScaledLabelPerPass)
{
    // The axes scale separately: 2400 wide gives 2 and 400 high gives 0.5, which fits a base of
    // 1200 by 800. Font size 5 is raised to 10, the others stay.
    Engine::Screen::SetResolution(2400, 400);
    const struct {
        int fontSize;
        int expected;
    } cases[] = {{15, 15}, {5, 10}, {24, 24}};
    for (const auto& c : cases) {
        m_console->fontSize = c.fontSize;
        Engine::ConsoleLog::Info("line");
        PlayerLoop::Instance().RunFrame();
        const std::vector<Engine::GuiLabel>& labels = Engine::ImmediateGui::Labels();
        // Still one label in the second and third round, so labels from earlier frames don't pile
        // up.
        ASSERT_EQ(labels.size(), 1u);
        EXPECT_EQ(labels[0].style.fontSize, c.expected);
        EXPECT_EQ(labels[0].text, m_console->LogText());
        EXPECT_FLOAT_EQ(labels[0].rect.x, 10.0f);
        EXPECT_FLOAT_EQ(labels[0].rect.y, 10.0f);
        EXPECT_FLOAT_EQ(labels[0].rect.width, 800.0f);
        EXPECT_FLOAT_EQ(labels[0].rect.height, 370.0f);
        EXPECT_FLOAT_EQ(labels[0].matrix[0][0], 2.0f);
        EXPECT_FLOAT_EQ(labels[0].matrix[1][1], 0.5f);
        EXPECT_FLOAT_EQ(labels[0].matrix[2][2], 1.0f);
    }
}

}  // namespace
