#pragma once

#include <gtest/gtest.h>

namespace WorldTest {

// Resets the engine and the world's settings around each test and runs on the virtual clock.
class WorldTestBase : public ::testing::Test {
protected:
    WorldTestBase();
    ~WorldTestBase() override;
};

}  // namespace WorldTest
