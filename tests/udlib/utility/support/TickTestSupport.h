#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/LogType.h"
#include "udlib/utility/MbTickManager.h"

namespace UDLibTest {

// A fresh engine on the virtual clock (frames of 0.25 s, exact in binary) with a running tick
// manager whose first delivery has happened: from then on every RunFrames(n) delivers n * 0.25 s.
// Console lines are collected in m_log.
class TickFixture : public ::testing::Test {
protected:
    static constexpr double kFrame = 0.25;

    void SetUp() override;
    void TearDown() override;

    void RunFrames(int frames);
    // True when a collected console line contains `text`.
    bool Logged(const std::string& text) const;

    UDLib::Utility::MbTickManager* m_manager = nullptr;
    std::vector<std::string> m_log;
};

}  // namespace UDLibTest
