/*
 * Checks which button DialogAnswer::Match picks for a typed answer, as a zero-based index, or
 * nullopt when the answer fits none. The button lists are built by hand with null button pointers,
 * so names, labels and positions alone decide each result.
 */
#include "player/DialogAnswer.h"

#include <gtest/gtest.h>

using namespace PelagoPlayer;

namespace {

using Buttons = std::vector<LoadingScreenView::Button>;

const Buttons kConfirm{{"btnOK", "重试", nullptr}, {"btnCancel", "取消", nullptr}};

TEST(DialogAnswerTest, AnswersNameALabelANameOrANumber)
{
    struct Case {
        const char* answer;
        std::optional<std::size_t> chosen;
    };
    // Typed numbers count from 1 and the result from 0, so "2" gives 1, while "0" and "3" fall
    // outside the two buttons. "重" fails because part of a label is not enough.
    const Case cases[] = {
        {"重试", 0},
        {"取消", 1},
        {"  取消\n", 1},
        {"btnOK", 0},
        {"btncancel", 1},
        {"BTNOK", 0},
        {"1", 0},
        {"2", 1},
        {" 2 ", 1},
        {"0", std::nullopt},
        {"3", std::nullopt},
        {"-1", std::nullopt},
        {"1x", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"重", std::nullopt},
        {"btnDownload1", std::nullopt},
        {"99999999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DialogAnswer::Match(kConfirm, c.answer), c.chosen) << "answer \"" << c.answer << "\"";
    }
}

TEST(DialogAnswerTest, LabelsComeBeforeNamesAndNumbers)
{
    // A label that reads like a number or a name wins over the number or the name.
    const Buttons buttons{{"btnOK", "2", nullptr}, {"btnCancel", "btnOK", nullptr}};
    // Button 0 has the label "2", so the answer gives 0, not the 1 that its position would give.
    EXPECT_EQ(DialogAnswer::Match(buttons, "2"), 0u);
    EXPECT_EQ(DialogAnswer::Match(buttons, "btnOK"), 1u);
    EXPECT_EQ(DialogAnswer::Match(buttons, "1"), 0u);
}

TEST(DialogAnswerTest, NoButtonsMatchNothing)
{
    EXPECT_EQ(DialogAnswer::Match({}, "1"), std::nullopt);
    EXPECT_EQ(DialogAnswer::Match({}, "btnOK"), std::nullopt);
}

}  // namespace
