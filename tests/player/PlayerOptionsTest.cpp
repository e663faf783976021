/*
 * Runs command lines through ParsePlayerOptions inside the test process and checks the options,
 * the exit status and the text written. Parse builds the argument array and gathers the result and
 * both streams into one Parsed for the tests to read. When the options are absent the run is meant
 * to end with exitStatus, so the tests check them before using them.
 */
#include "player/PlayerOptions.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace PelagoPlayer;

namespace {

struct Parsed {
    ParsedOptions result;
    std::string out;
    std::string err;
};

Parsed Parse(std::vector<const char*> args)
{
    // The first argument is the program's own name, as main receives it, and the count includes
    // it. The vector is a copy, so the caller's list stays unchanged.
    args.insert(args.begin(), "pelago-player");
    std::ostringstream out;
    std::ostringstream err;
    ParsedOptions result = ParsePlayerOptions(static_cast<int>(args.size()), args.data(), out, err);
    return {std::move(result), out.str(), err.str()};
}

TEST(PlayerOptionsTest, ReadsEveryOption)
{
    const Parsed parsed =
        Parse({"game.pkg", "--data-dir", "/tmp/p", "--settings", "/tmp/s.json", "--headless", "--virtual-clock",
               "--frames", "120", "--answer", "重试", "--answer", "btnCancel", "--answers-from-stdin"});
    ASSERT_TRUE(parsed.result.options) << parsed.err;
    const PlayerOptions& options = *parsed.result.options;
    EXPECT_EQ(options.packagePath, "game.pkg");
    EXPECT_EQ(options.dataDir, "/tmp/p");
    EXPECT_EQ(options.settingsFile, "/tmp/s.json");
    EXPECT_TRUE(options.headless);
    EXPECT_TRUE(options.virtualClock);
    EXPECT_EQ(options.frames, 120);
    // A repeated --answer adds to the list, and the order given is kept.
    EXPECT_EQ(options.answers, (std::vector<std::string>{"重试", "btnCancel"}));
    EXPECT_TRUE(options.answersFromStdin);
}

TEST(PlayerOptionsTest, DefaultsLeaveChoicesToTheSetup)
{
    const Parsed parsed = Parse({"game.pkg"});
    ASSERT_TRUE(parsed.result.options);
    // Options that were not given stay unset instead of taking a default, so the code that uses
    // them can tell the difference.
    EXPECT_FALSE(parsed.result.options->dataDir);
    EXPECT_FALSE(parsed.result.options->settingsFile);
    EXPECT_FALSE(parsed.result.options->frames);
    EXPECT_FALSE(parsed.result.options->headless);
    EXPECT_FALSE(parsed.result.options->virtualClock);
    EXPECT_TRUE(parsed.result.options->answers.empty());
    EXPECT_FALSE(parsed.result.options->answersFromStdin);
}

TEST(PlayerOptionsTest, BadCommandLinesFailWithAMessage)
{
    // The empty list still reaches the parser with the program's name, so it stands for a run
    // without arguments.
    const std::vector<std::vector<const char*>> bad = {
        {},                             // no package
        {"game.pkg", "--frames", "0"},  // not positive
        {"game.pkg", "--frames", "many"},
        {"game.pkg", "--answer"},  // no value
        {"game.pkg", "--colour"},  // unknown
        {"a.pkg", "b.pkg"},        // two packages
    };
    for (const auto& args : bad) {
        const Parsed parsed = Parse(args);
        EXPECT_FALSE(parsed.result.options) << (args.empty() ? "(none)" : args.back());
        EXPECT_EQ(parsed.result.exitStatus, 1);
        EXPECT_FALSE(parsed.err.empty());
    }
}

TEST(PlayerOptionsTest, HelpNamesTheOptionsTheEnvironmentAndTheStatuses)
{
    const Parsed parsed = Parse({"--help"});
    EXPECT_FALSE(parsed.result.options);
    // Help leaves the options absent just as a bad command line does; status 0 instead of 1 tells
    // them apart.
    EXPECT_EQ(parsed.result.exitStatus, 0);
    for (const char* word : {"--data-dir", "--headless", "--virtual-clock", "--frames", "--answer", "--settings",
                             "PELAGO_EXTRA_CA", "Exit status"}) {
        EXPECT_NE(parsed.out.find(word), std::string::npos) << word;
    }
}

}  // namespace
