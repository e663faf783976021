// Built once per fuzz target with the target's own source: every seed of its corpus, and for targets
// that read documents (PELAGO_FUZZ_DOCUMENTS) inputs deep and long enough to have overflowed the
// stack, run through the target under the test build's
// sanitizers, so its checks (round trips, one report per message) hold in every test run and a
// corpus cannot go missing unnoticed.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

int RunTarget(const std::string& input)
{
    return LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

TEST(FuzzReplayTest, EverySeedRunsClean)
{
    int seeds = 0;
    for (const auto& entry : std::filesystem::directory_iterator(PELAGO_FUZZ_CORPUS)) {
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(entry.path().filename().string());
        EXPECT_EQ(RunTarget(bytes), 0);
        ++seeds;
    }
    EXPECT_GT(seeds, 0) << "the seed corpus " << PELAGO_FUZZ_CORPUS << " is empty";
}

#ifdef PELAGO_FUZZ_DOCUMENTS
TEST(FuzzReplayTest, DeepAndLongInputsRunClean)
{
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::string cutLogin =
        R"({"modulename":"platform","methodname":"login","result":"{\"code\":1,\"data\":{\"token\":\"t)" +
        std::string(20000, 'n');
    const std::vector<std::string> inputs = {
        deep,
        std::string(200000, 'a') + " token=t",
        cutLogin,
        R"({"modulename":"platform","methodname":"login","result":)" + deep + "}",
        R"({"applicationId":"a","version":"1","buildSettings":{"deep":)" + deep + "}}",
        "=== app.json\n"
        R"({"applicationId":"a","version":"1","buildSettings":{"deep":)" +
            deep + "}}",
        "=== bundle.json\n"
        R"({"name":)" +
            deep + "}",
        R"({"objects":[{"name":"x","components":)" + deep + "}]}",
    };
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input.substr(0, 40));
        EXPECT_EQ(RunTarget(input), 0);
    }
}
#endif

}  // namespace
