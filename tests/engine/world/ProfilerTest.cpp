/*
 * Runs the profiler over real player loop frames and reads its binary log back through
 * ProfilerLogReader. Samples are taken while the profiler runs, with or without a file; writing
 * also needs binary logging switched on and a path that can be opened. The tests watch the edges
 * of a file above all: which frame comes first, which comes last, and what happens when the switch
 * falls inside a frame. The profiler must be stopped before its file is read, so that the file is
 * complete.
 */
#include "engine/world/Profiler.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/PlayerLoop.h"
#include "engine/core/SceneObject.h"
#include "engine/world/ProfilerLogReader.h"
#include "support/WorldTestBase.h"

namespace {

namespace fs = std::filesystem;
using Engine::FrameStage;
using Engine::PlayerLoop;
using Engine::Profiler;
using Engine::ProfilerLogReader;

class ProfilerTest : public WorldTest::WorldTestBase {
protected:
    ProfilerTest()
    {
        // mkdtemp writes the unique ending over the X characters in place, so it needs a writable
        // string that ends in exactly those six. Each test gets a directory of its own, and tests
        // running side by side cannot touch each other's logs.
        std::string pattern = (fs::temp_directory_path() / "profiler-test-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
    }
    ~ProfilerTest() override { fs::remove_all(m_dir); }

    std::string File(const std::string& name) const { return (m_dir / name).string(); }

    fs::path m_dir;
};

// A behaviour that rotates the profiler's file as a test tool does: a new file every few frames.
class Rotator : public Engine::Cloneable<Rotator, Engine::Behaviour> {
public:
    std::string m_dir;
    int m_framesPerFile = 3;
    int m_frameIndex = 0;
    int m_block = 0;

protected:
    void Update() override
    {
        // The check comes before the count goes up. With three frames per file, the Updates of
        // frames 0, 1 and 2 raise the counter to 3, and the fourth Update changes the file and
        // then counts itself as the first frame of the new one.
        if (m_frameIndex >= m_framesPerFile) {
            Profiler::SetRunning(false);
            Profiler::SetBinaryLogging(false);
            Profiler::SetLogPath("");
            // The path is set while running and logging are both off, so the old file is finished
            // before the new one opens. The suffix is taken before it is raised, so the first file
            // made here ends in 0.
            Profiler::SetLogPath(m_dir + "/profilerlog_" + std::to_string(m_block++));
            Profiler::SetBinaryLogging(true);
            Profiler::SetRunning(true);
            m_frameIndex = 0;
        }
        ++m_frameIndex;
    }
};

TEST_F(ProfilerTest, WholeFramesAreWrittenAndReadBack)
{
    PlayerLoop::Instance().SetVirtualDelta(0.5);
    // These two frames make the frame number differ from the position in the file. The first
    // record must say frame 2, which a writer that merely counted its own records would get wrong.
    PlayerLoop::Instance().RunFrames(2);  // frames 0 and 1, not sampled
    Profiler::SetLogPath(File("log"));
    Profiler::SetBinaryLogging(true);
    Profiler::SetRunning(true);
    EXPECT_TRUE(Profiler::IsWriting());
    PlayerLoop::Instance().RunFrames(4);
    EXPECT_EQ(Profiler::RecordsInFile(), 4u);
    Profiler::SetRunning(false);
    EXPECT_FALSE(Profiler::IsWriting());

    std::string error;
    const auto log = ProfilerLogReader::ReadFile(File("log"), &error);
    ASSERT_TRUE(log.has_value()) << error;
    EXPECT_EQ(log->version, 1);
    EXPECT_EQ(log->stageCount, Engine::kFrameStageCount);
    EXPECT_FALSE(log->truncated);
    ASSERT_EQ(log->samples.size(), 4u);
    for (std::size_t index = 0; index < log->samples.size(); ++index) {
        const Engine::ProfilerSample& sample = log->samples[index];
        EXPECT_EQ(sample.frame, static_cast<std::int64_t>(index) + 2);
        EXPECT_EQ(sample.deltaTime, 0.5f);
        EXPECT_EQ(sample.unscaledDeltaTime, 0.5f);
        // The frame time is defined as the sum of its stages, so the integers must match exactly,
        // with no tolerance for time spent between stages.
        std::uint64_t sum = 0;
        for (std::uint64_t nanos : sample.stageNanos) {
            sum += nanos;
        }
        EXPECT_EQ(sample.frameNanos, sum);
    }
    ASSERT_TRUE(Profiler::LastSample().has_value());
    EXPECT_EQ(*Profiler::LastSample(), log->samples.back());
    EXPECT_EQ(Profiler::SampleCount(), 4u);
}

TEST_F(ProfilerTest, SamplingWithoutAFileAndSwitchingMidFrame)
{
    Profiler::SetRunning(true);  // no binary log: samples in memory only
    PlayerLoop::Instance().RunFrames(3);
    EXPECT_EQ(Profiler::SampleCount(), 3u);
    EXPECT_FALSE(Profiler::IsWriting());

    // Switched on during a frame: that frame is not whole, so the file starts with the next one.
    Profiler::SetRunning(false);
    Profiler::SetLogPath(File("mid"));
    Profiler::SetBinaryLogging(true);
    // The handler fires in the Update stage of the first of three frames, and the check of Running
    // keeps it from switching on again in the later ones. The first frame is dropped and the other
    // two are written, with consecutive frame numbers.
    PlayerLoop::Instance().AddStageHandler(FrameStage::Update, CSLib::Utility::Delegate<>([] {
                                               if (!Profiler::Running()) {
                                                   Profiler::SetRunning(true);
                                               }
                                           }));
    PlayerLoop::Instance().RunFrames(3);
    Profiler::SetRunning(false);
    const auto log = ProfilerLogReader::ReadFile(File("mid"));
    ASSERT_TRUE(log.has_value());
    ASSERT_EQ(log->samples.size(), 2u);
    EXPECT_EQ(log->samples[0].frame + 1, log->samples[1].frame);
}

TEST_F(ProfilerTest, SwitchingOffDuringAFrameEndsTheFileBeforeThatFrame)
{
    Profiler::SetLogPath(File("stop"));
    Profiler::SetBinaryLogging(true);
    Profiler::SetRunning(true);
    PlayerLoop::Instance().RunFrames(2);
    // The stage that switches the profiler off also removes the timer the loop was measuring it with.
    PlayerLoop::Instance().AddStageHandler(FrameStage::Update,
                                           CSLib::Utility::Delegate<>([] { Profiler::SetRunning(false); }));
    PlayerLoop::Instance().RunFrames(2);
    EXPECT_FALSE(Profiler::IsWriting());
    const auto log = ProfilerLogReader::ReadFile(File("stop"));
    ASSERT_TRUE(log.has_value());
    EXPECT_EQ(log->samples.size(), 2u);
}

TEST_F(ProfilerTest, RotatingFilesEveryFewFrames)
{
    Rotator& rotator = Engine::SceneObject::Create("Gateway").AddComponent<Rotator>();
    rotator.m_dir = m_dir.string();
    rotator.m_framesPerFile = 3;
    // The test opens the first file itself, because the rotator does nothing to the profiler until
    // its fourth Update.
    Profiler::SetLogPath(File("profilerlog_start"));
    Profiler::SetBinaryLogging(true);
    Profiler::SetRunning(true);
    PlayerLoop::Instance().RunFrames(10);
    Profiler::SetRunning(false);

    // Frames 0-2 count up to 3; the file changes in frames 3, 6 and 9, and the frame of each
    // change is whole in the new file.
    const std::vector<std::pair<std::string, std::vector<std::int64_t>>> expected = {{"profilerlog_start", {0, 1, 2}},
                                                                                     {"profilerlog_0", {3, 4, 5}},
                                                                                     {"profilerlog_1", {6, 7, 8}},
                                                                                     {"profilerlog_2", {9}}};
    // Comparing whole lists of frame numbers shows that no frame is lost or written twice at a
    // change of file.
    for (const auto& [name, frames] : expected) {
        const auto log = ProfilerLogReader::ReadFile(File(name));
        ASSERT_TRUE(log.has_value()) << name;
        std::vector<std::int64_t> read;
        for (const Engine::ProfilerSample& sample : log->samples) {
            read.push_back(sample.frame);
        }
        EXPECT_EQ(read, frames) << name;
        if (name != "profilerlog_start") {
            // The frame of the change was measured through its Update, which opened this file.
            EXPECT_GT(log->samples.front().stageNanos[static_cast<std::size_t>(FrameStage::Update)], 0u) << name;
        }
    }
}

TEST_F(ProfilerTest, DamagedLogsAreRefusedAndCutOffLogsKeepWholeRecords)
{
    Profiler::SetLogPath(File("log"));
    Profiler::SetBinaryLogging(true);
    Profiler::SetRunning(true);
    PlayerLoop::Instance().RunFrames(3);
    Profiler::SetRunning(false);
    std::ifstream in(File("log"), std::ios::binary);
    // The extra parentheses around the first iterator matter: without them this line would declare
    // a function rather than a vector.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 16-byte header and three records of 24 + 8 x 13 stages = 128 bytes.
    ASSERT_EQ(bytes.size(), 16u + 3u * 128u);

    // Ten bytes less leaves 118 of the last record's 128. The reader drops that partial record,
    // keeps the two whole ones and reports the cut through the truncated flag instead of failing.
    std::vector<std::uint8_t> cut(bytes.begin(), bytes.end() - 10);
    const auto partial = ProfilerLogReader::ReadBytes(cut);
    ASSERT_TRUE(partial.has_value());
    EXPECT_TRUE(partial->truncated);
    EXPECT_EQ(partial->samples.size(), 2u);

    // Changes one byte in a fresh copy of the good log, so each refusal has a single cause.
    auto damaged = [&](std::size_t at, std::uint8_t value) {
        std::vector<std::uint8_t> copy = bytes;
        copy[at] = value;
        return copy;
    };
    // Nothing at all, one byte less than the header, and three headers with one changed byte each.
    // A log with a bad header is refused as a whole, unlike one that merely ends early.
    const std::vector<std::vector<std::uint8_t>> refused = {
        {},
        std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 15),
        damaged(0, 'X'),
        damaged(4, 9),
        damaged(8, 7)};
    for (const auto& input : refused) {
        std::string error;
        EXPECT_FALSE(ProfilerLogReader::ReadBytes(input, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
    EXPECT_FALSE(ProfilerLogReader::ReadFile(File("missing")).has_value());
}

TEST_F(ProfilerTest, AnUnwritablePathIsLoggedAndSamplingGoesOn)
{
    // The parent directory does not exist, so the file cannot be opened. The profiler keeps
    // running and both frames are still counted.
    Profiler::SetLogPath(File("no-such-dir/log"));
    Profiler::SetBinaryLogging(true);
    Profiler::SetRunning(true);
    EXPECT_FALSE(Profiler::IsWriting());
    PlayerLoop::Instance().RunFrames(2);
    EXPECT_EQ(Profiler::SampleCount(), 2u);
    // A usable path given while running and logging are on opens the file at once, without
    // switching either off and on again.
    Profiler::SetLogPath(File("log"));
    EXPECT_TRUE(Profiler::IsWriting());
}

}  // namespace
