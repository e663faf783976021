#include "engine/storage/StorageSpace.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include "tests/support/TestEnvironment.h"

using Engine::StorageSpace;

namespace {

// Every case starts and ends without overrides.
class StorageSpaceTest : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    static void Clear()
    {
        StorageSpace::SetOverrideMiB(std::nullopt);
        unsetenv(StorageSpace::kOverrideVariable);
    }
};

}  // namespace

TEST_F(StorageSpaceTest, TheSystemAnswersForExistingAndFuturePaths)
{
    TestSupport::TemporaryDirectory dir("space");
    const std::optional<std::uint64_t> bytes = StorageSpace::FreeBytesFromSystem(dir.Path().string());
    ASSERT_TRUE(bytes);
    EXPECT_GT(*bytes, 0u);
    // A folder not made yet lives on the same storage as its nearest existing ancestor.
    const std::optional<std::int64_t> future = StorageSpace::FreeMiB((dir.Path() / "not" / "yet" / "made").string());
    ASSERT_TRUE(future);
    EXPECT_GE(*future, 0);
    EXPECT_LE(*future, static_cast<std::int64_t>(*bytes / (1024 * 1024)) + 1);
    EXPECT_TRUE(StorageSpace::FreeMiB(""));
    EXPECT_TRUE(StorageSpace::FreeMiB("relative/path/below/the/working/folder"));
}

TEST_F(StorageSpaceTest, OverridesWinInOrder)
{
    struct Case {
        const char* variable;  // null: unset
        std::optional<std::int64_t> call;
        std::optional<std::int64_t> expected;  // absent: the system's answer
    };
    const Case cases[] = {
        {"0", std::nullopt, 0},
        {"1536", std::nullopt, 1536},
        {"1536", 5, 5},
        {nullptr, 7, 7},
        {"-3", std::nullopt, std::nullopt},  // not a size: ignored (logged)
        {"12 MiB", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    const std::optional<std::uint64_t> system = StorageSpace::FreeBytesFromSystem("/");
    ASSERT_TRUE(system);
    for (const Case& c : cases) {
        if (c.variable != nullptr) {
            setenv(StorageSpace::kOverrideVariable, c.variable, 1);
        } else {
            unsetenv(StorageSpace::kOverrideVariable);
        }
        StorageSpace::SetOverrideMiB(c.call);
        const std::optional<std::int64_t> answer = StorageSpace::FreeMiB("/");
        ASSERT_TRUE(answer) << (c.variable ? c.variable : "(unset)");
        if (c.expected) {
            EXPECT_EQ(*answer, *c.expected) << (c.variable ? c.variable : "(unset)");
        } else {
            // The system's free space moves while tests run; it is at least not an override.
            EXPECT_NE(*answer, 1536);
            EXPECT_GE(*answer, 0);
        }
    }
    EXPECT_EQ(StorageSpace::OverrideMiB(), std::nullopt);
}
